#pragma once
#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

// Lays out and places text of the simple scripts (Latin, Greek, Cyrillic and common punctuation,
// every character present in the face) straight from cached glyph advances: a report table has
// hundreds of thousands of short cells, and full shaping of each costs far more than the table's
// text needs. Lines wrap at blanks, and inside a word only when the word alone is too wide. Texts
// that need more (other scripts, combining marks, characters the face lacks) are refused, and the
// caller lays them out with full shaping instead.
class TPdfGlyphText {
public:
    // font is loaded through context; lineHeight and baseline are the layout's line measures.
    TPdfGlyphText(PangoContext* context, const PangoFontDescription* font, double lineHeight, double baseline);
    ~TPdfGlyphText();
    TPdfGlyphText(const TPdfGlyphText&) = delete;
    TPdfGlyphText& operator=(const TPdfGlyphText&) = delete;

    // Number of lines the text takes in width, or -1 when it needs full shaping.
    int CountLines(std::string_view text, double width);

    // Appends the glyphs of lines [firstLine, firstLine + lineCount) of the text wrapped in width,
    // the first of them with its top at (x, top). False when the text needs full shaping.
    bool Place(std::string_view text, double width, double x, double top, int firstLine, int lineCount,
               std::vector<cairo_glyph_t>& glyphs);

    // Width of the text on one line, or -1 when it needs full shaping.
    double Width(std::string_view text);

    // The face narrowed horizontally by factor (0 < factor <= 1), for texts that must fit a width
    // on one line; glyph positions from PlaceNarrowed go with it.
    cairo_scaled_font_t* NarrowedFont(double& factor);
    bool PlaceNarrowed(std::string_view text, double factor, double x, double top, std::vector<cairo_glyph_t>& glyphs);

    cairo_scaled_font_t* Font() const { return font_; }
    bool Usable() const { return font_ != nullptr; }

private:
    struct Glyph {
        uint32_t Index = 0;
        float Advance = 0;
        int8_t State = 0; // 0 not looked up, 1 usable, -1 needs full shaping
    };
    struct Char {
        uint32_t Index;
        float Advance;
        uint8_t Kind; // 0 mark, 1 blank, 2 line break
    };

    bool Decode(std::string_view text);
    const Glyph* Lookup(uint32_t cp);
    void Wrap(double width);

    PangoFont* pangoFont_ = nullptr;
    cairo_scaled_font_t* font_ = nullptr;
    double baseline_;
    double lineHeight_;
    std::vector<Glyph> table_;
    std::map<int, cairo_scaled_font_t*> narrowed_;
    std::vector<Char> chars_;
    std::vector<std::pair<size_t, size_t>> lines_;
};
