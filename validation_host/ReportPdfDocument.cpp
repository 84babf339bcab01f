/*
 * Lays out the report table on A4 pages with Pango and renders it to PDF through cairo, streaming
 * the PDF bytes into a TReportFile. The constructor runs Setup, which fixes column positions, line
 * heights and the first table position. Each AddRow stores the row and Place assigns it page
 * stretches at once, so every page number is known before anything is drawn. Finish runs Draw,
 * which renders each page with header, footer, captions and its rows, then finishes the surface
 * and rethrows any write failure the stream callback caught.
 */
#include "ReportPdfDocument.h"

#include "PdfGlyphText.h"
#include "ReportFile.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace {

// A4 in points; the text measures are points too (the layout resolution is 72 dpi).
constexpr double PageWidth = 595.28;
constexpr double PageHeight = 841.89;
constexpr double MarginX = 42.52;
constexpr double MarginTop = 34.0;
constexpr double MarginBottom = 34.0;
constexpr double SeparatorGap = 3.0;   // between a header or footer text and its separator
constexpr double BodyGap = 10.0;       // between a separator and the body
constexpr double CellPadX = 2.0;
constexpr double CellPadY = 1.5;
constexpr double HeaderFontSize = 11;
constexpr double TableFontSize = 8;
constexpr const char* FontFamily = "Georgia"; // fontconfig answers with the nearest serif installed
// Relative column widths summing to 84; Setup gives column c the width printable * share / 84.
constexpr std::array<int, 5> ColumnShares = {3, 17, 7, 7, 50};
constexpr std::array<const char*, 5> ColumnCaptions = {"#", "Module", "Stream", "Type", "Message"};
// The number column is too narrow for long numbers at this size; they are narrowed to fit rather
// than broken across lines.
constexpr size_t NumberColumn = 0;
// A file name longer than any path could be is shortened in the middle, so the table still starts
// on the first page.
constexpr int FileLineMaxLines = 60;

// Adapts a C free function into a unique_ptr deleter, so each cairo and Pango handle is released
// with its owner.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
// Pango contexts and layouts are GObjects and are released by dropping a reference.
template <typename T>
struct GObjectDeleter {
    void operator()(T* p) const { g_object_unref(p); }
};
using ContextPtr = std::unique_ptr<PangoContext, GObjectDeleter<PangoContext>>;
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectDeleter<PangoLayout>>;
using FontPtr = std::unique_ptr<PangoFontDescription, Deleter<PangoFontDescription, pango_font_description_free>>;

FontPtr MakeFont(double size, PangoWeight weight = PANGO_WEIGHT_NORMAL, PangoStyle style = PANGO_STYLE_NORMAL)
{
    FontPtr font(pango_font_description_new());
    pango_font_description_set_family(font.get(), FontFamily);
    // Pango font sizes are in 1/PANGO_SCALE point units, so 8 points becomes 8 * PANGO_SCALE.
    pango_font_description_set_size(font.get(), static_cast<gint>(size * PANGO_SCALE));
    pango_font_description_set_weight(font.get(), weight);
    pango_font_description_set_style(font.get(), style);
    return font;
}

double ToPoints(int pangoUnits)
{
    return static_cast<double>(pangoUnits) / PANGO_SCALE;
}

// One stretch of a row on one page; only rows taller than a page have more than one.
struct Placement {
    // Index into Rows of the row this stretch belongs to.
    uint32_t Row;
    // Zero-based page number; Draw needs placements stored in page order.
    uint32_t Page;
    // Top of the stretch on its page in points, above the cell padding.
    double Top;
    double Skip;   // height of the row's text already shown on earlier pages
    double Height; // 0: the whole row
};

} // namespace

// Holds all layout state between construction and Finish; the cairo surface writes through
// WriteToOutput into Output, which must outlive the surface.
struct TReportPdfDocument::Impl {
    TReportFile& Output;
    // Set by WriteToOutput when Output.Write throws, since cairo itself only learns of a generic
    // write error; CheckCairo and Draw rethrow it.
    std::error_code WriteError;
    // Set by the destructor so any output the surface writes while being destroyed is refused.
    bool Discarding = false;

    std::string Title;
    std::string WebAddress;
    std::string FileLine;
    std::string DateTime;

    SurfacePtr Surface;
    CairoPtr Cr;
    ContextPtr Context;
    FontPtr HeaderFont = MakeFont(HeaderFontSize);
    FontPtr WebFont = MakeFont(HeaderFontSize, PANGO_WEIGHT_NORMAL, PANGO_STYLE_ITALIC);
    FontPtr TableFont = MakeFont(TableFontSize);
    FontPtr CaptionFont = MakeFont(TableFontSize, PANGO_WEIGHT_BOLD);
    LayoutPtr Text;                     // header, footer and the file line
    std::array<LayoutPtr, 5> Cells;     // one per column, reused for every row

    // Left edge of each column in points, running from MarginX in share order.
    std::array<double, 5> ColumnX{};
    std::array<double, 5> ColumnWidth{};
    double HeaderLineHeight = 0;
    double TableLineHeight = 0;
    // BodyTop and BodyBottom bound the page area between the header and footer separators.
    double BodyTop = 0;
    double BodyBottom = 0;
    double FileLineTop = 0;
    // Top of the caption row on page 0, below the file line; later pages start their captions at
    // BodyTop.
    double FirstTableTop = 0;
    // Tallest wrapped caption plus padding above and below, plus 1 point for the rule under the
    // captions.
    double CaptionHeight = 0;

    std::vector<Row> Rows;
    std::vector<Placement> Placements;
    std::unique_ptr<TPdfGlyphText> Glyphs;
    // Glyphs of the current page by face, shown in one go when the page is done.
    std::map<cairo_scaled_font_t*, std::vector<cairo_glyph_t>> PageGlyphs;
    // Page and y position where Place puts the next row.
    uint32_t CurrentPage = 0;
    double CurrentTop = 0;

    Impl(TReportFile& output) : Output(output) {}

    // cairo's stream callback: exceptions must not cross back into C, so they are caught and kept
    // in WriteError, and the error status makes cairo stop writing.
    static cairo_status_t WriteToOutput(void* closure, const unsigned char* data, unsigned int length)
    {
        auto* self = static_cast<Impl*>(closure);
        if (self->Discarding)
            return CAIRO_STATUS_WRITE_ERROR;
        try {
            self->Output.Write(std::string_view(reinterpret_cast<const char*>(data), length));
            return CAIRO_STATUS_SUCCESS;
        } catch (const std::system_error& e) {
            self->WriteError = e.code();
        } catch (...) {
            self->WriteError = std::make_error_code(std::errc::io_error);
        }
        return CAIRO_STATUS_WRITE_ERROR;
    }

    // A stored write failure is thrown before the cairo status check, keeping its system error
    // code.
    void CheckCairo() const
    {
        if (WriteError)
            throw std::system_error(WriteError, "PDF output");
        const cairo_status_t status = cairo_status(Cr.get());
        if (status != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error(cairo_status_to_string(status));
    }

    LayoutPtr NewLayout(const PangoFontDescription* font, double width)
    {
        LayoutPtr layout(pango_layout_new(Context.get()));
        pango_layout_set_font_description(layout.get(), font);
        // A width of 0 leaves the layout unwrapped; a positive width wraps at words, and inside a
        // word when the word alone is too long.
        if (width > 0) {
            pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
            pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        }
        return layout;
    }

    double LineHeight(const PangoFontDescription* font, double* baseline = nullptr)
    {
        LayoutPtr probe = NewLayout(font, 0);
        // A capital and a letter with a descender make the probe span the font's full line height.
        pango_layout_set_text(probe.get(), "Xg", -1);
        int w = 0, h = 0;
        pango_layout_get_size(probe.get(), &w, &h);
        if (baseline)
            *baseline = ToPoints(pango_layout_get_baseline(probe.get()));
        return ToPoints(h);
    }

    double TextHeight(PangoLayout* layout, const std::string& text)
    {
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        int w = 0, h = 0;
        pango_layout_get_size(layout, &w, &h);
        return ToPoints(h);
    }

    void Setup()
    {
        // The surface streams through WriteToOutput with this Impl as closure, so the Impl must
        // stay where it is while the surface lives.
        Surface.reset(cairo_pdf_surface_create_for_stream(&Impl::WriteToOutput, this, PageWidth, PageHeight));
        Cr.reset(cairo_create(Surface.get()));
        CheckCairo();
        cairo_pdf_surface_set_metadata(Surface.get(), CAIRO_PDF_METADATA_TITLE, Title.c_str());
        Context.reset(pango_cairo_create_context(Cr.get()));
        // At 72 dpi one Pango point is one cairo unit, so layout sizes convert straight to page
        // points.
        pango_cairo_context_set_resolution(Context.get(), 72.0);

        const double printable = PageWidth - 2 * MarginX;
        int shares = 0;
        for (int share : ColumnShares)
            shares += share;
        double x = MarginX;
        for (size_t c = 0; c < ColumnShares.size(); ++c) {
            ColumnX[c] = x;
            // Example: printable is 595.28 - 85.04 = 510.24, so the message column gets 510.24 *
            // 50 / 84 ≈ 303.7 points and the number column ≈ 18.2.
            ColumnWidth[c] = printable * ColumnShares[c] / shares;
            x += ColumnWidth[c];
            // The number column's layout gets no width and never wraps; ShowNarrowed squeezes it
            // instead.
            Cells[c] = NewLayout(TableFont.get(), c == NumberColumn ? 0 : ColumnWidth[c] - 2 * CellPadX);
        }
        Text = NewLayout(HeaderFont.get(), 0);

        HeaderLineHeight = LineHeight(HeaderFont.get());
        double baseline = 0;
        TableLineHeight = LineHeight(TableFont.get(), &baseline);
        Glyphs = std::make_unique<TPdfGlyphText>(Context.get(), TableFont.get(), TableLineHeight, baseline);
        // The body starts below the header line, its separator gap and the body gap; BodyBottom
        // mirrors this above the footer.
        BodyTop = MarginTop + HeaderLineHeight + SeparatorGap + BodyGap;
        BodyBottom = PageHeight - MarginBottom - HeaderLineHeight - SeparatorGap - BodyGap;

        // Half a blank line, the file line, then a new line before the table.
        FileLineTop = BodyTop + TableLineHeight / 2;
        LayoutPtr fileLine = FileLineLayout();
        int w = 0, h = 0;
        pango_layout_get_size(fileLine.get(), &w, &h);
        // Half a blank line, the file line's measured height (up to FileLineMaxLines lines), then
        // one full blank line.
        FirstTableTop = FileLineTop + ToPoints(h) + TableLineHeight;

        double caption = 0;
        LayoutPtr bold = NewLayout(CaptionFont.get(), 0);
        for (size_t c = 0; c < ColumnCaptions.size(); ++c) {
            pango_layout_set_width(bold.get(), static_cast<int>((ColumnWidth[c] - 2 * CellPadX) * PANGO_SCALE));
            caption = std::max(caption, TextHeight(bold.get(), ColumnCaptions[c]));
        }
        CaptionHeight = caption + 2 * CellPadY + 1.0;
        CurrentPage = 0;
        // The first row goes right below the page-0 captions.
        CurrentTop = FirstTableTop + CaptionHeight;
    }

    LayoutPtr FileLineLayout()
    {
        LayoutPtr layout = NewLayout(TableFont.get(), PageWidth - 2 * MarginX);
        pango_layout_set_justify(layout.get(), TRUE);
        // A negative height limits the layout to that many lines, and middle ellipsizing cuts any
        // excess out of the middle of the name.
        pango_layout_set_height(layout.get(), -FileLineMaxLines);
        pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_MIDDLE);
        pango_layout_set_text(layout.get(), FileLine.data(), static_cast<int>(FileLine.size()));
        return layout;
    }

    // Rows start below the captions, and on page 0 also below the file line.
    double RowsTop(uint32_t page) const { return (page == 0 ? FirstTableTop : BodyTop) + CaptionHeight; }

    double CellTextWidth(size_t column) const { return ColumnWidth[column] - 2 * CellPadX; }

    double CellHeight(size_t column, const std::string& text)
    {
        // The number column never wraps, so it always takes exactly one line.
        if (column == NumberColumn)
            return TableLineHeight;
        // The glyph counter is tried first; a negative count means it could not measure the text,
        // and the wrapped Pango layout sets the height instead.
        if (Glyphs->Usable()) {
            const int lines = Glyphs->CountLines(text, CellTextWidth(column));
            if (lines >= 0)
                return lines * TableLineHeight;
        }
        return TextHeight(Cells[column].get(), text);
    }

    void Place(const Row& row)
    {
        double content = 0;
        for (size_t c = 0; c < row.size(); ++c)
            content = std::max(content, CellHeight(c, row[c]));
        const double height = content + 2 * CellPadY;
        // Place runs right after the row is pushed, so its index is the last one.
        const auto index = static_cast<uint32_t>(Rows.size() - 1);

        // Starts a new page when the row does not fit, unless no row is on the current page yet; a
        // row too tall for an empty page would not fit the next one either.
        if (CurrentTop + height > BodyBottom && CurrentTop > RowsTop(CurrentPage)) {
            ++CurrentPage;
            CurrentTop = RowsTop(CurrentPage);
        }
        // Example: CurrentTop 700, height 20 and BodyBottom 750 place the row at 700, and the next
        // row starts at 720.
        if (CurrentTop + height <= BodyBottom) {
            Placements.push_back({index, CurrentPage, CurrentTop, 0, 0});
            CurrentTop += height;
            return;
        }
        // Taller than a page: continue it on the next pages, cut between text lines.
        double shown = 0;
        while (shown < content) {
            const double room = BodyBottom - CurrentTop - 2 * CellPadY;
            // At least one line per slice, so the loop always advances even when less than a line
            // of room is left.
            const double lines = std::max(1.0, std::floor(room / TableLineHeight));
            // Example: with TableLineHeight 10 and room 95, a slice holds 9 lines, 90 points, or
            // less when less text remains.
            const double slice = std::min(content - shown, lines * TableLineHeight);
            // Skip records how much of the row earlier slices showed, and Height is this slice
            // plus its padding.
            Placements.push_back({index, CurrentPage, CurrentTop, shown, slice + 2 * CellPadY});
            shown += slice;
            CurrentTop += slice + 2 * CellPadY;
            if (shown < content) {
                ++CurrentPage;
                CurrentTop = RowsTop(CurrentPage);
            }
        }
    }

    void ShowText(const std::string& text, const PangoFontDescription* font, double x, double y, bool alignRight,
                  bool underline = false)
    {
        pango_layout_set_font_description(Text.get(), font);
        pango_layout_set_text(Text.get(), text.data(), static_cast<int>(text.size()));
        // A fresh attribute list replaces the previous call's underline, since Text is shared by
        // all header and footer strings.
        PangoAttrList* attributes = pango_attr_list_new();
        if (underline)
            pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(Text.get(), attributes);
        pango_attr_list_unref(attributes);
        // For right alignment x is the right edge, and the measured width moves the text left of
        // it.
        if (alignRight) {
            int w = 0, h = 0;
            pango_layout_get_size(Text.get(), &w, &h);
            x -= ToPoints(w);
        }
        cairo_move_to(Cr.get(), x, y);
        pango_cairo_show_layout(Cr.get(), Text.get());
    }

    void Rule(double y, double width, double grey)
    {
        cairo_set_source_rgb(Cr.get(), grey, grey, grey);
        cairo_set_line_width(Cr.get(), width);
        cairo_move_to(Cr.get(), MarginX, y);
        cairo_line_to(Cr.get(), PageWidth - MarginX, y);
        cairo_stroke(Cr.get());
        cairo_set_source_rgb(Cr.get(), 0, 0, 0);
    }

    void DrawPageFrame(uint32_t page, uint32_t pageCount)
    {
        cairo_set_source_rgb(Cr.get(), 0, 0, 0);
        ShowText(Title, HeaderFont.get(), MarginX, MarginTop, false);
        ShowText(WebAddress, WebFont.get(), PageWidth - MarginX, MarginTop, true, true);
        Rule(MarginTop + HeaderLineHeight + SeparatorGap, 0.5, 0);

        // Footer text sits on the bottom margin's text line, with its separator SeparatorGap above
        // it.
        const double footerTop = PageHeight - MarginBottom - HeaderLineHeight;
        Rule(footerTop - SeparatorGap, 0.5, 0);
        ShowText(DateTime, HeaderFont.get(), MarginX, footerTop, false);
        // Pages are numbered from 1 in the footer, so index 1 of 5 shows "Page 2/5".
        const std::string pageText = "Page " + std::to_string(page + 1) + "/" + std::to_string(pageCount);
        ShowText(pageText, HeaderFont.get(), PageWidth - MarginX, footerTop, true);
    }

    void DrawCaptions(double top)
    {
        LayoutPtr bold = NewLayout(CaptionFont.get(), 0);
        for (size_t c = 0; c < ColumnCaptions.size(); ++c) {
            pango_layout_set_width(bold.get(), static_cast<int>((ColumnWidth[c] - 2 * CellPadX) * PANGO_SCALE));
            pango_layout_set_text(bold.get(), ColumnCaptions[c], -1);
            cairo_move_to(Cr.get(), ColumnX[c] + CellPadX, top + CellPadY);
            pango_cairo_show_layout(Cr.get(), bold.get());
        }
        // The 1-point grey rule is centred half a point above the caption row's bottom, filling
        // its last point.
        Rule(top + CaptionHeight - 0.5, 1.0, 0.6);
    }

    void DrawFirstPageHead()
    {
        LayoutPtr fileLine = FileLineLayout();
        cairo_move_to(Cr.get(), MarginX, FileLineTop);
        pango_cairo_show_layout(Cr.get(), fileLine.get());
        // The outline entry points to the table's top on the first page, at the left margin.
        const std::string target = "page=1 pos=[" + std::to_string(MarginX) + " " + std::to_string(FirstTableTop) + "]";
        cairo_pdf_surface_add_outline(Surface.get(), CAIRO_PDF_OUTLINE_ROOT, "bookmarkname", target.c_str(),
                                      CAIRO_PDF_OUTLINE_FLAG_OPEN);
    }

    void ShowNarrowed(PangoLayout* layout, double x, double y, double room)
    {
        int w = 0, h = 0;
        pango_layout_get_size(layout, &w, &h);
        const double width = ToPoints(w);
        if (width <= room) {
            cairo_move_to(Cr.get(), x, y);
            pango_cairo_show_layout(Cr.get(), layout);
            return;
        }
        // Too wide: the layout is scaled horizontally by room / width from the cell's left edge,
        // keeping the whole number on one line, and save/restore undoes the scale. Example: a
        // 24-point number in 16.2 points of room is drawn at 0.675 of its width.
        cairo_save(Cr.get());
        cairo_translate(Cr.get(), x, y);
        cairo_scale(Cr.get(), room / width, 1.0);
        cairo_move_to(Cr.get(), 0, 0);
        pango_cairo_show_layout(Cr.get(), layout);
        cairo_restore(Cr.get());
    }

    // Returns false when the glyph path cannot measure or place the text, so the caller draws it
    // with Pango.
    bool PlaceNumber(const std::string& text, double x, double y, double room)
    {
        const double width = Glyphs->Width(text);
        if (width < 0)
            return false;
        if (width <= room)
            return Glyphs->Place(text, room, x, y, 0, 1, PageGlyphs[Glyphs->Font()]);
        double factor = room / width;
        cairo_scaled_font_t* narrowed = Glyphs->NarrowedFont(factor);
        return Glyphs->PlaceNarrowed(text, factor, x, y, PageGlyphs[narrowed]);
    }

    void ShowCellLayout(size_t column, const std::string& text, const Placement& placement)
    {
        PangoLayout* layout = Cells[column].get();
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        const double x = ColumnX[column] + CellPadX;
        // Shifting up by Skip lines up this slice's part of a long row with the clip below.
        const double y = placement.Top + CellPadY - placement.Skip;
        if (column == NumberColumn) {
            ShowNarrowed(layout, x, y, ColumnWidth[column] - CellPadX);
            return;
        }
        const bool sliced = placement.Height > 0;
        if (sliced) {
            cairo_save(Cr.get());
            // The clip spans the page width but only this slice's text band, hiding lines that
            // belong to other slices.
            cairo_rectangle(Cr.get(), 0, placement.Top + CellPadY, PageWidth, placement.Height - 2 * CellPadY);
            cairo_clip(Cr.get());
        }
        cairo_move_to(Cr.get(), x, y);
        pango_cairo_show_layout(Cr.get(), layout);
        if (sliced)
            cairo_restore(Cr.get());
    }

    void DrawRow(const Placement& placement)
    {
        const Row& row = Rows[placement.Row];
        const bool sliced = placement.Height > 0;
        const int firstLine = sliced ? static_cast<int>(std::lround(placement.Skip / TableLineHeight)) : 0;
        const int lineCount =
            sliced ? static_cast<int>(std::lround((placement.Height - 2 * CellPadY) / TableLineHeight)) : INT_MAX;
        const double top = placement.Top + CellPadY;
        for (size_t c = 0; c < row.size(); ++c) {
            if (row[c].empty())
                continue;
            const double x = ColumnX[c] + CellPadX;
            bool placed = false;
            if (Glyphs->Usable()) {
                if (c == NumberColumn)
                    placed = firstLine == 0 && PlaceNumber(row[c], x, top, ColumnWidth[c] - CellPadX);
                else
                    placed = Glyphs->Place(row[c], CellTextWidth(c), x, top, firstLine, lineCount,
                                           PageGlyphs[Glyphs->Font()]);
            }
            // Pango draws the cell when the glyph path declined, again leaving out the number in
            // later slices.
            if (!placed && !(c == NumberColumn && firstLine > 0))
                ShowCellLayout(c, row[c], placement);
        }
    }

    // Glyphs collected per scaled font during the page are drawn with one cairo_show_glyphs call
    // per font, and the lists are emptied for the next page.
    void ShowPageGlyphs()
    {
        cairo_set_source_rgb(Cr.get(), 0, 0, 0);
        for (auto& [font, glyphs] : PageGlyphs) {
            if (glyphs.empty())
                continue;
            cairo_set_scaled_font(Cr.get(), font);
            cairo_show_glyphs(Cr.get(), glyphs.data(), static_cast<int>(glyphs.size()));
            glyphs.clear();
        }
    }

    void Draw()
    {
        // An empty report still gets one page, with header, footer, file line and captions.
        const uint32_t pageCount = Placements.empty() ? 1 : Placements.back().Page + 1;
        size_t next = 0;
        for (uint32_t page = 0; page < pageCount; ++page) {
            DrawPageFrame(page, pageCount);
            if (page == 0)
                DrawFirstPageHead();
            DrawCaptions(RowsTop(page) - CaptionHeight);
            // Placements are in page order, so one index walks through them across all pages.
            for (; next < Placements.size() && Placements[next].Page == page; ++next)
                DrawRow(Placements[next]);
            ShowPageGlyphs();
            cairo_show_page(Cr.get());
            CheckCairo();
        }
        // Row texts are no longer needed once every page is drawn.
        Rows.clear();
        Rows.shrink_to_fit();
        Cr.reset();
        // Finishing writes the rest of the PDF through WriteToOutput, so write failures are
        // checked only after it.
        cairo_surface_finish(Surface.get());
        if (WriteError)
            throw std::system_error(WriteError, "PDF output");
        const cairo_status_t status = cairo_surface_status(Surface.get());
        if (status != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error(cairo_status_to_string(status));
    }
};

TReportPdfDocument::TReportPdfDocument(TReportFile& output, const std::string& title, const std::string& webAddress,
                                       const std::string& fileName, const std::string& dateTime)
    : impl_(std::make_unique<Impl>(output))
{
    impl_->Title = title;
    impl_->WebAddress = webAddress;
    // The file line is set before Setup, which measures its height to place the table.
    impl_->FileLine = "File : " + fileName;
    impl_->DateTime = dateTime;
    impl_->Setup();
}

TReportPdfDocument::~TReportPdfDocument()
{
    // Destroying an unfinished surface still writes it out; a discarded report writes nothing more.
    impl_->Discarding = true;
    // The context goes before the surface it draws on.
    impl_->Cr.reset();
    impl_->Surface.reset();
}

void TReportPdfDocument::AddRow(Row row)
{
    impl_->Rows.push_back(std::move(row));
    // Each row is placed as it arrives, so Draw finds every page already assigned.
    impl_->Place(impl_->Rows.back());
}

void TReportPdfDocument::Finish()
{
    impl_->Draw();
    // Releases the surface Draw has finished, leaving the destructor nothing to write.
    impl_->Surface.reset();
}
