/*
 * Decodes UTF-8 text into glyph indices and advances cached per code point, wraps the decoded
 * characters at blanks into line ranges, and turns chosen lines into positioned cairo glyphs.
 * Every public call first runs Decode, which refills chars_, and the wrapping calls then refill
 * lines_, so each call overwrites the working state of the one before. Glyph lookups are memoised
 * in table_, refusals included, so each code point below TableSize is asked of the font at most
 * once. One refused character makes the whole text fail, and the caller then shapes it fully.
 */
#include "PdfGlyphText.h"

#include <pango/pangocairo.h>

#include <cmath>

namespace {

// Code points at or above this bound get no table entry, and Lookup always refuses them.
constexpr uint32_t TableSize = 0x2100;
// NarrowedFont rounds factors down to multiples of 1/NarrowSteps, so that close factors share one
// face: 0.7 gives floor(179.2) = 179, that is 179/256 ≈ 0.699.
constexpr int NarrowSteps = 256;

// Characters that render one glyph each, left to right, with no shaping between neighbours.
bool IsSimpleCharacter(uint32_t cp)
{
    if (cp >= 0x20 && cp < 0x7F)
        return true;
    if (cp >= 0xA0 && cp < 0x300)
        return cp != 0xAD; // a soft hyphen shows only where a line breaks
    if (cp >= 0x370 && cp < 0x530)
        return !(cp >= 0x483 && cp <= 0x489); // Cyrillic combining marks
    if (cp >= 0x2010 && cp < 0x2028)
        return true;
    if (cp >= 0x2030 && cp < 0x2060)
        return true;
    return cp >= 0x20A0 && cp < 0x20C0;
}

// Takes the sequence length from the lead byte alone and does not check continuation bytes, then
// moves i past the sequence; for example, bytes C3 A9 give length 2 and cp = (0x03 << 6) | 0x29 =
// 0xE9.
uint32_t NextCodePoint(std::string_view text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    // A sequence cut off by the end of the text is read as its lead byte alone, so reading never
    // runs past the end.
    if (i + length > text.size())
        length = 1;
    uint32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    i += length;
    return cp;
}

} // namespace

TPdfGlyphText::TPdfGlyphText(PangoContext* context, const PangoFontDescription* font, double lineHeight,
                             double baseline)
    : baseline_(baseline), lineHeight_(lineHeight), table_(TableSize)
{
    // When the font does not load as a cairo font, font_ stays null, Usable answers false and
    // Decode refuses every text.
    pangoFont_ = pango_context_load_font(context, font);
    if (pangoFont_ && PANGO_IS_CAIRO_FONT(pangoFont_)) {
        font_ = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(pangoFont_));
        // The scaled font comes from pangoFont_; the extra reference taken here is the one the
        // destructor releases.
        if (font_ && cairo_scaled_font_status(font_) == CAIRO_STATUS_SUCCESS)
            cairo_scaled_font_reference(font_);
        else
            font_ = nullptr;
    }
}

TPdfGlyphText::~TPdfGlyphText()
{
    for (auto& [step, font] : narrowed_)
        cairo_scaled_font_destroy(font);
    if (font_)
        cairo_scaled_font_destroy(font_);
    if (pangoFont_)
        g_object_unref(pangoFont_);
}

const TPdfGlyphText::Glyph* TPdfGlyphText::Lookup(uint32_t cp)
{
    if (cp >= TableSize)
        return nullptr;
    Glyph& glyph = table_[cp];
    // Marked as refused before trying, so a failed lookup is remembered and not repeated.
    if (glyph.State == 0) {
        glyph.State = -1;
        char utf8[4];
        const int length = g_unichar_to_utf8(cp, utf8);
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        // Accepted only for a simple character that maps to exactly one glyph, and not to glyph 0,
        // the missing-glyph slot.
        if (IsSimpleCharacter(cp) &&
            cairo_scaled_font_text_to_glyphs(font_, 0, 0, utf8, length, &glyphs, &count, nullptr, nullptr, nullptr) ==
                CAIRO_STATUS_SUCCESS &&
            count == 1 && glyphs[0].index != 0) {
            cairo_text_extents_t extents;
            cairo_scaled_font_glyph_extents(font_, glyphs, 1, &extents);
            glyph.Index = static_cast<uint32_t>(glyphs[0].index);
            glyph.Advance = static_cast<float>(extents.x_advance);
            glyph.State = 1;
        }
        cairo_glyph_free(glyphs);
    }
    return glyph.State == 1 ? &glyph : nullptr;
}

bool TPdfGlyphText::Decode(std::string_view text)
{
    // On failure chars_ may hold a partial prefix; every caller returns failure at once and does
    // not use it.
    chars_.clear();
    if (!font_)
        return false;
    size_t i = 0;
    while (i < text.size()) {
        const uint32_t cp = NextCodePoint(text, i);
        if (cp == '\r' || cp == '\n') {
            // CR LF is one line break.
            if (cp == '\r' && i < text.size() && text[i] == '\n')
                ++i;
            // A line break has zero advance and ends the current line in Wrap.
            chars_.push_back({0, 0, 2});
            continue;
        }
        // A tab is drawn with the space glyph but, like a space, counts as a blank where a line
        // may end.
        const Glyph* glyph = Lookup(cp == '\t' ? ' ' : cp);
        if (!glyph)
            return false;
        chars_.push_back({glyph->Index, glyph->Advance, static_cast<uint8_t>(cp == ' ' || cp == '\t' ? 1 : 0)});
    }
    return true;
}

// Greedy wrapping into [begin, end) ranges of chars_: with width 10 and advances of 3, "ab cd"
// reaches 9 after the blank, then c would make 12, so the line [0,3) ends after the blank and c
// starts the next line at 0.
void TPdfGlyphText::Wrap(double width)
{
    lines_.clear();
    size_t start = 0;
    size_t breakAt = 0;       // where the line may end: after the last blank, 0 when none
    double lineWidth = 0;     // of the marks and blanks from start
    double sinceBreak = 0;    // of the part after breakAt
    for (size_t k = 0; k < chars_.size(); ++k) {
        const Char& c = chars_[k];
        if (c.Kind == 2) {
            lines_.emplace_back(start, k);
            // The break character belongs to neither line: the next line starts just after it.
            start = k + 1, breakAt = 0, lineWidth = 0, sinceBreak = 0;
            continue;
        }
        if (c.Kind == 1) {
            // Blanks may hang past the edge; the line can end after them.
            lineWidth += c.Advance;
            breakAt = k + 1;
            sinceBreak = 0;
            continue;
        }
        // The check k > start keeps at least one mark on each line, so a glyph wider than width
        // still gets placed.
        if (lineWidth + c.Advance > width && k > start) {
            if (breakAt > start) {
                lines_.emplace_back(start, breakAt);
                start = breakAt;
                // The part of the word typed since the last blank moves to the new line, carrying
                // its width along.
                lineWidth = sinceBreak;
            } else {
                lines_.emplace_back(start, k);
                start = k;
                lineWidth = 0;
            }
            breakAt = 0;
            sinceBreak = 0;
        }
        lineWidth += c.Advance;
        sinceBreak += c.Advance;
    }
    // The last range is always added, so empty text counts as one line and a trailing line break
    // adds an empty line.
    lines_.emplace_back(start, chars_.size());
}

int TPdfGlyphText::CountLines(std::string_view text, double width)
{
    if (!Decode(text))
        return -1;
    Wrap(width);
    return static_cast<int>(lines_.size());
}

bool TPdfGlyphText::Place(std::string_view text, double width, double x, double top, int firstLine, int lineCount,
                          std::vector<cairo_glyph_t>& glyphs)
{
    if (!Decode(text))
        return false;
    Wrap(width);
    // Lines past the end are dropped; a negative firstLine skips the lines before 0 but still
    // measures y from firstLine.
    const int last = std::min(static_cast<int>(lines_.size()), firstLine + lineCount);
    for (int line = std::max(firstLine, 0); line < last; ++line) {
        const double y = top + (line - firstLine) * lineHeight_ + baseline_;
        double pen = x;
        for (size_t k = lines_[line].first; k < lines_[line].second; ++k) {
            // Blanks only move the pen; only marks emit glyphs.
            if (chars_[k].Kind == 0)
                glyphs.push_back({chars_[k].Index, pen, y});
            pen += chars_[k].Advance;
        }
    }
    return true;
}

double TPdfGlyphText::Width(std::string_view text)
{
    if (!Decode(text))
        return -1;
    double width = 0;
    for (const Char& c : chars_) {
        // A line break makes the text unfit for a single line, so the width is refused.
        if (c.Kind == 2)
            return -1;
        width += c.Advance;
    }
    return width;
}

cairo_scaled_font_t* TPdfGlyphText::NarrowedFont(double& factor)
{
    // Few distinct factors occur (one per number length), so each face is made once.
    const int step = std::max(1, static_cast<int>(std::floor(factor * NarrowSteps)));
    factor = static_cast<double>(step) / NarrowSteps;
    if (auto it = narrowed_.find(step); it != narrowed_.end())
        return it->second;
    cairo_matrix_t fontMatrix, ctm;
    cairo_scaled_font_get_font_matrix(font_, &fontMatrix);
    cairo_scaled_font_get_ctm(font_, &ctm);
    // Scaling only the x axis of the font matrix narrows the glyphs and keeps their height.
    cairo_matrix_scale(&fontMatrix, factor, 1.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_get_font_options(font_, options);
    cairo_scaled_font_t* narrowed =
        cairo_scaled_font_create(cairo_scaled_font_get_font_face(font_), &fontMatrix, &ctm, options);
    cairo_font_options_destroy(options);
    narrowed_.emplace(step, narrowed);
    return narrowed;
}

bool TPdfGlyphText::PlaceNarrowed(std::string_view text, double factor, double x, double top,
                                  std::vector<cairo_glyph_t>& glyphs)
{
    if (!Decode(text))
        return false;
    double pen = x;
    for (const Char& c : chars_) {
        if (c.Kind == 0)
            glyphs.push_back({c.Index, pen, top + baseline_});
        // The pen moves by advances scaled by factor, so pass the factor as NarrowedFont wrote it
        // back to match the narrowed face.
        pen += c.Advance * factor;
    }
    return true;
}
