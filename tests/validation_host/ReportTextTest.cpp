/*
 * Checks the ReportText helpers: CSV fields are quoted only for commas, quotes and line breaks;
 * markup escaping covers <, > and &; malformed UTF-8 is replaced character by character,
 * optionally with control characters too; and padding counts characters rather than bytes.
 */
#include "ReportText.h"

#include <gtest/gtest.h>

namespace {

// The UTF-8 bytes of U+FFFD, the Unicode replacement character.
const std::string Replacement = "\xEF\xBF\xBD";

TEST(ReportText, CsvFieldsAreQuotedOnlyWhenTheyMustBe)
{
    // Only a comma, a double quote, LF or CR forces quotes. Markup, semicolons and tabs pass
    // unchanged, and an empty field stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"<b>;tab\t", "<b>;tab\t"},
    };
    for (const auto& [text, field] : cases)
        EXPECT_EQ(CsvField(text), field) << text;
}

TEST(ReportText, MarkupEscapes)
{
    EXPECT_EQ(EscapeMarkup("<b> & \"q\" 'a'"), "&lt;b&gt; &amp; \"q\" 'a'");
    // The & of text that is already escaped is escaped again.
    EXPECT_EQ(EscapeMarkup("&amp;"), "&amp;amp;");
}

TEST(ReportText, MalformedUtf8BecomesReplacementCharacters)
{
    // Each byte of a bad sequence becomes its own replacement: the overlong pair gives two, the
    // surrogate three, the truncated pair two and the code point beyond U+10FFFF four.
    const std::pair<std::string, std::string> cases[] = {
        {"caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x8E\xB5"},
        {"caf\xE9!", "caf" + Replacement + "!"},
        {"\xC0\xAF", Replacement + Replacement},                // overlong "/"
        {"\xED\xA0\x80", Replacement + Replacement + Replacement}, // surrogate half
        {"cut \xE2\x82", "cut " + Replacement + Replacement},
        {"\xF4\x90\x80\x80", Replacement + Replacement + Replacement + Replacement}, // beyond U+10FFFF
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(ValidUtf8(text), valid);
        EXPECT_EQ(ValidUtf8WithoutControls(text), valid);
    }
    // ValidUtf8 keeps control characters and NUL; the length argument is needed to build a string
    // with an embedded NUL.
    EXPECT_EQ(ValidUtf8(std::string("a\x01\x00z", 4)), std::string("a\x01\x00z", 4));
    // \x01 and NUL are replaced but tab, CR and LF stay. The well-formed U+FFFF becomes a single
    // replacement, not one per byte.
    EXPECT_EQ(ValidUtf8WithoutControls(std::string("a\x01\x00z\t\r\n\xEF\xBF\xBF", 10)),
              "a" + Replacement + Replacement + "z\t\r\n" + Replacement);
}

TEST(ReportText, PaddingCountsCharactersNotBytes)
{
    // Padding is added up to the width in characters; a longer text is returned whole, not cut.
    EXPECT_EQ(PadRight("ab", 5), "ab   ");
    EXPECT_EQ(PadRight("\xC3\xBC\xC3\xBC", 4), "\xC3\xBC\xC3\xBC  ");
    EXPECT_EQ(PadRight("toolong", 3), "toolong");
    EXPECT_EQ(PadRight("", 2), "  ");
}

} // namespace
