/*
 * Checks TPdfGlyphText, built over a Pango cairo context at 72 dpi with the description "Georgia
 * 8". The Place results show a line step of 10 and a baseline of 8. Column widths come from the
 * object's own Width, so the cases hold for whichever font Pango picks. Three things are tested:
 * line counts under blank wrapping, in-word wrapping and the three line-break forms; the -1 count
 * and negative width for texts that need shaping; and glyph placement for a chosen range of lines.
 */
#include "PdfGlyphText.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <memory>

namespace {

class PdfGlyphTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
        pango_cairo_context_set_resolution(context_, 72.0);
        font_ = pango_font_description_from_string("Georgia 8");
        text_ = std::make_unique<TPdfGlyphText>(context_, font_, 10.0, 8.0);
        // Usable is false when no scalable font is found, and the message names the setup script.
        ASSERT_TRUE(text_->Usable()) << "no scalable font installed (scripts/setup installs some)";
    }
    void TearDown() override
    {
        // The text is released before the font description and context it was built from.
        text_.reset();
        pango_font_description_free(font_);
        g_object_unref(context_);
    }

    PangoContext* context_ = nullptr;
    PangoFontDescription* font_ = nullptr;
    std::unique_ptr<TPdfGlyphText> text_;
};

TEST_F(PdfGlyphTextTest, WrapsAtBlanksAndInsideWordsOnlyWhenTheyAloneAreTooWide)
{
    // Widths are measured rather than hard-coded, so the cases follow the actual font.
    const double word = text_->Width("abcd");
    const double blank = text_->Width(" ");
    ASSERT_GT(word, 0);
    struct Case {
        const char* Text;
        double Width;
        int Lines;
    };
    // An empty text is one line. "\r\n" breaks once, a lone "\r" breaks, and a trailing "\n" adds
    // an empty last line, so "ab\r\ncd\rde\n" gives ab, cd, de and an empty line: 4.
    const Case cases[] = {
        {"", word, 1},
        {"abcd", word, 1},
        {"abcd abcd", 2 * word + blank, 1},
        {"abcd abcd", 2 * word, 2},           // the second word moves down
        {"abcd    abcd", word + blank, 2},      // blanks hang past the edge
        {"abcdabcd", word, 2},                 // a word wider than the column is cut
        {"abcdabcdabcd", word, 3},
        {"ab\ncd", 10 * word, 2},
        {"ab\r\ncd\rde\n", 10 * word, 4},
        {"abcd abcd abcd", 2 * word + blank, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(text_->CountLines(c.Text, c.Width), c.Lines);
    }
}

TEST_F(PdfGlyphTextTest, RefusesTextsThatNeedShaping)
{
    const char* refused[] = {
        "\xE1\x83\x92",           // Georgian
        "e\xCC\x81",              // combining acute
        "soft\xC2\xADhyphen",
        "\xE4\xB8\xAD",           // CJK
        "zero\xE2\x80\x8Bwidth",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(text_->CountLines(text, 1000), -1);
        EXPECT_LT(text_->Width(text), 0);
    }
    // The last string has no character that needs shaping, so it is accepted and fits one line.
    EXPECT_EQ(text_->CountLines("caf\xC3\xA9 \xD0\x9F\xD1\x80 \xCE\xB1 \xE2\x80\x93 \xE2\x82\xAC\t", 1000), 1);
}

TEST_F(PdfGlyphTextTest, PlacesOnlyTheRequestedLines)
{
    const double word = text_->Width("abcd");
    std::vector<cairo_glyph_t> glyphs;
    ASSERT_TRUE(text_->Place("abcd efgh ijkl", word, 5.0, 100.0, 1, 1, glyphs));
    ASSERT_EQ(glyphs.size(), 4u); // "efgh" only
    EXPECT_DOUBLE_EQ(glyphs[0].x, 5.0);
    EXPECT_DOUBLE_EQ(glyphs[0].y, 108.0); // top + baseline
    glyphs.clear();
    ASSERT_TRUE(text_->Place("abcd efgh ijkl", word, 5.0, 100.0, 0, 3, glyphs));
    ASSERT_EQ(glyphs.size(), 12u);
    EXPECT_DOUBLE_EQ(glyphs[11].y, 128.0);

    double factor = 0.5;
    ASSERT_NE(text_->NarrowedFont(factor), nullptr);
    glyphs.clear();
    // The expectation uses factor as it stands after NarrowedFont returns. The fourth glyph starts
    // where the first three end at the narrowed width.
    ASSERT_TRUE(text_->PlaceNarrowed("1234", factor, 0, 0, glyphs));
    EXPECT_NEAR(glyphs[3].x, factor * text_->Width("123"), 1e-9);
}

} // namespace
