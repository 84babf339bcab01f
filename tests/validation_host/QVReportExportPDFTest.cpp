/*
 * Tests TQVReportExportPDF by writing reports into temporary PDFs and reading them back with
 * pdftotext, pdfinfo and qpdf, which SetUp requires. WritePdf drives the writer's open, add and
 * close sequence. Text and Pages reduce the tools' output to text and a page count. FindShape and
 * InfoValue search that output. The cases cover page count, title metadata, header, footer, page
 * numbers, outline, wrapping, non-Latin scripts, an empty report, an over-long file name and a row
 * taller than a page.
 */
#include "QVReportExportPDF.h"
#include "ReportTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// Where text holds a stretch shaped like mask, in which '9' stands for any digit; npos when nowhere.
size_t FindShape(const std::string& text, const std::string& mask, size_t from = 0)
{
    // Tries each start position and compares character by character. The mask "99:99" matches
    // "12:34" but not "12-34".
    for (size_t i = from; i + mask.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < mask.size() &&
               (mask[k] == '9' ? std::isdigit(static_cast<unsigned char>(text[i + k])) != 0 : text[i + k] == mask[k]))
            ++k;
        if (k == mask.size())
            return i;
    }
    return std::string::npos;
}

// The value of "Name:   value" in pdfinfo's output.
std::string InfoValue(const std::string& info, const std::string& name)
{
    // The leading "\n" matches only at the start of a line, so "Pages" never matches inside
    // another key. Callers prepend "\n" so the first line also qualifies.
    const size_t at = info.find("\n" + name + ":");
    if (at == std::string::npos)
        return {};
    // Skips the newline, name and colon, then the padding spaces. For example, "Pages:      2"
    // gives "2". A value on the last line without a newline runs to the end of the output.
    const size_t begin = info.find_first_not_of(' ', at + name.size() + 2);
    return info.substr(begin, info.find('\n', begin) - begin);
}

class QVReportExportPDFTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing tool fails the test at once.
        for (const char* tool : {"pdftotext", "pdfinfo", "qpdf"})
            ASSERT_TRUE(ToolAvailable(tool)) << tool << " is not installed (scripts/setup installs it)";
    }

    std::string WritePdf(const std::string& name, const std::vector<ReportLine>& lines,
                         const std::string& fileName = "concert.aac")
    {
        const std::string path = dir_.Path(name);
        TQVReportExportPDF writer;
        // Each step uses EXPECT, so a failing step is reported and the path is still returned.
        EXPECT_TRUE(writer.OpenReportExport(fileName, path));
        for (const ReportLine& line : lines)
            EXPECT_TRUE(writer.AddReport(line.Module, line.ReportType, line.ReportMessage, line.StreamID));
        EXPECT_TRUE(writer.CloseReportExport());
        return path;
    }

    static std::string Text(const std::string& path)
    {
        // "-" sends the text to standard output. 2>&1 puts error messages into the same text.
        return RunCommand("pdftotext -enc UTF-8 " + ShellQuote(path) + " - 2>&1").Output;
    }

    static int Pages(const std::string& path)
    {
        const std::string pages = InfoValue("\n" + RunCommand("pdfinfo " + ShellQuote(path) + " 2>&1").Output, "Pages");
        // -1 when pdfinfo prints no Pages line.
        return pages.empty() ? -1 : std::stoi(pages);
    }

    TempDir dir_;
};

TEST_F(QVReportExportPDFTest, TwoPageReportHasHeaderFooterNumberingOutlineAndTable)
{
    std::vector<ReportLine> lines;
    // 100 rows: types cycle 1, 2, 3. Odd rows use stream 4 and even rows use -1.
    for (int i = 0; i < 100; ++i)
        lines.push_back({0x80000, 1 + i % 3, "Message number " + std::to_string(i + 1), i % 2 ? 4 : -1});
    lines[1].ReportMessage =
        "A long message that cannot fit on one line of the message column, so it wraps inside the column "
        "and the row grows; it ends with the word terminus";
    // A file name with non-ASCII and markup characters must appear verbatim after "File : ".
    const std::string path = WritePdf("two-pages.pdf", lines, "Konzert \xC3\xBC" "ber <alles> & mehr.aac");

    EXPECT_EQ(Pages(path), 2);
    const std::string info = RunCommand("pdfinfo " + ShellQuote(path)).Output;
    EXPECT_EQ(InfoValue("\n" + info, "Title"), "Brelmont - Media Validation Report") << info;

    const std::string text = Text(path);
    for (const char* expected :
         {"Brelmont - Media Validation Report", "https://www.brelmont.com", "Page 1/2", "Page 2/2",
          "File : Konzert \xC3\xBC" "ber <alles> & mehr.aac", "Module", "Stream", "Message", "Sonaris", "Warning",
          "Message number 100", "terminus"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // Exactly two pages: no third page number appears.
    EXPECT_EQ(text.find("Page 3/"), std::string::npos);
    // Date and time in the footer: hh:nn:ss dd.mm.yyyy.
    EXPECT_NE(FindShape(text, "99:99:99 99.99.9999"), std::string::npos);

    const std::string outline = RunCommand("qpdf --json --json-key=outlines " + ShellQuote(path)).Output;
    // qpdf's JSON outline must hold an entry titled "bookmarkname".
    EXPECT_NE(outline.find("\"title\": \"bookmarkname\""), std::string::npos) << outline;
}

TEST_F(QVReportExportPDFTest, TextsBeyondTheSimpleScriptsAreShapedAndKept)
{
    // Georgian and a combining accent take the full shaping path, Cyrillic the fast one.
    const std::string georgian = "\xE1\x83\x92\xE1\x83\x90\xE1\x83\x9B\xE1\x83\x90\xE1\x83\xA0\xE1\x83\xAF\xE1\x83\x9D\xE1\x83\x91\xE1\x83\x90";
    const std::string cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    const std::string path = WritePdf("scripts.pdf", {{0x80000, 1, georgian + " frame", -1},
                                                      {0x80000, 2, cyrillic + " frame", 2},
                                                      {0x80000, 3, "cafe\xCC\x81 frame", 3}},
                                      georgian + ".aac");
    const std::string text = Text(path);
    EXPECT_NE(text.find(georgian + " frame"), std::string::npos) << text;
    EXPECT_NE(text.find("File : " + georgian + ".aac"), std::string::npos) << text;
    EXPECT_NE(text.find(cyrillic + " frame"), std::string::npos) << text;
    // Only "caf" is required, because the extracted form of the combining accent is not pinned.
    EXPECT_NE(text.find("caf"), std::string::npos) << text;
}

TEST_F(QVReportExportPDFTest, EmptyReportAndAbsurdFileNameKeepTheTableOnPageOne)
{
    const std::string empty = WritePdf("empty.pdf", {});
    EXPECT_EQ(Pages(empty), 1);
    EXPECT_NE(Text(empty).find("Page 1/1"), std::string::npos);

    // A 20000-character file name still leaves the table and its one row on page 1.
    const std::string absurd = WritePdf("absurd.pdf", {{0x80000, 1, "first line", -1}}, std::string(20000, 'n'));
    EXPECT_EQ(Pages(absurd), 1);
    EXPECT_NE(Text(absurd).find("first line"), std::string::npos);
}

TEST_F(QVReportExportPDFTest, RowTallerThanAPageLosesNothing)
{
    std::string message;
    const int words = 4000;
    for (int i = 1; i <= words; ++i)
        message += "w" + std::to_string(100000 + i) + " ";
    // 4000 words, w100001 to w104000. The row runs over several pages, between two short rows.
    const std::string path = WritePdf("tall.pdf", {{0x80000, 3, "before", -1}, {0x80000, 3, message, -1},
                                                   {0x80000, 3, "after", -1}});
    const int pages = Pages(path);
    EXPECT_GT(pages, 2);
    const std::string text = Text(path);
    int found = 0;
    // "w199999" matches "w1" plus five digits, so each word matches exactly once. found equal to
    // words means no word was lost at a page break.
    for (size_t at = FindShape(text, "w199999"); at != std::string::npos; at = FindShape(text, "w199999", at + 1))
        ++found;
    EXPECT_EQ(found, words);
    EXPECT_NE(text.find("after"), std::string::npos);
    // The last page is numbered pages/pages.
    EXPECT_NE(text.find("Page " + std::to_string(pages) + "/" + std::to_string(pages)), std::string::npos);
}

} // namespace
