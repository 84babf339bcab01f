/*
 * Checks the five report writers against the same rules: the text formats match their golden files
 * byte for byte, misuse is refused with a fixed log line, destroying an open writer still
 * completes its file, a full disk or a removed file makes closing fail, each format escapes in its
 * own way, XML parses whatever the texts hold, and the writer is chosen by the file extension.
 * Most tests loop over AllWriters, so one table drives every format. WriteReport runs the open,
 * add and close sequence that every writer needs. LogCapture collects the diagnostic lines the
 * writers emit, and TempDir gives each test a folder of its own.
 */
#include "QVReportExportCSV.h"
#include "QVReportExportHTML.h"
#include "QVReportExportPDF.h"
#include "QVReportExportTXT.h"
#include "QVReportExportXML.h"
#include "ReportExportFactory.h"
#include "ReportTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// ClassName is the prefix of the expected log lines. FileKind appears in the "file already exists"
// message and is used to single out PDF. Extension names both the output file and the golden
// fixture. Make builds a fresh writer each time it is called.
struct WriterKind {
    const char* ClassName;
    const char* FileKind;
    const char* Extension;
    std::function<std::unique_ptr<TQVReportExport>()> Make;
};

const std::vector<WriterKind>& AllWriters()
{
    // Function-local static, built on the first call. Its order (XML, CSV, TXT, HTML, PDF) is the
    // order in which every looping test visits the formats.
    static const std::vector<WriterKind> writers = {
        {"TQVReportExportXML", "XML", ".xml", [] { return std::make_unique<TQVReportExportXML>(); }},
        {"TQVReportExportCSV", "CSV", ".csv", [] { return std::make_unique<TQVReportExportCSV>(); }},
        {"TQVReportExportTXT", "TXT", ".txt", [] { return std::make_unique<TQVReportExportTXT>(); }},
        {"TQVReportExportHTML", "HTML", ".html", [] { return std::make_unique<TQVReportExportHTML>(); }},
        {"TQVReportExportPDF", "PDF", ".pdf", [] { return std::make_unique<TQVReportExportPDF>(); }},
    };
    return writers;
}

// The name holds a comma, quotes, angle brackets and an ampersand, so each format's escaping of
// the file name shows up in the golden files.
const std::string GoldenFileName = "Concert, Take \"1\" <live> & encore.aac";

// Info from the plug-in for the whole file, a warning and an error with stream ids, the host's own
// flag, an unknown module and type with a 60-character message, and a line break.
const std::vector<ReportLine> GoldenLines = {
    {0x80000, 1, "Stream parameters: AAC LC, 48000 Hz, 2 channels", -1},
    {0x80000, 2, "Junk bytes at 0x0000000000001000", 0},
    {0x80000, 3, "Frame 17 does not decode: <b> & \"quotes\"", 3},
    {0, 0, "\xC3\x9C" "bergabe \xE2\x80\x93 na\xC3\xAFve message", -1},
    {4, 7, "A message of exactly sixty characters, written whole in TXT.", 12},
    {0x80000, 1, "Two\nlines", -1},
};

bool WriteReport(TQVReportExport& writer, const std::string& path, const std::vector<ReportLine>& lines,
                 const std::string& fileName = GoldenFileName)
{
    // A failed open does not stop the function: the adds and the close still run, and the overall
    // result is false.
    bool ok = writer.OpenReportExport(fileName, path);
    for (const ReportLine& line : lines)
        ok = writer.AddReport(line.Module, line.ReportType, line.ReportMessage, line.StreamID) && ok;
    // The close is always attempted, so the writer never stays open after this call, whatever the
    // earlier results were.
    return writer.CloseReportExport() && ok;
}

TEST(QVReportExport, TextFormatsMatchTheirGoldenFilesByteForByte)
{
    TempDir dir;
    for (const WriterKind& kind : AllWriters()) {
        // Only the text formats have byte-for-byte golden files; the PDF output is not compared
        // here.
        if (std::string(kind.FileKind) == "PDF")
            continue;
        SCOPED_TRACE(kind.ClassName);
        const std::string path = dir.Path(std::string("report") + kind.Extension);
        auto writer = kind.Make();
        // An ASSERT inside the loop ends the whole test, so the formats after a failing writer are
        // not checked.
        ASSERT_TRUE(WriteReport(*writer, path, GoldenLines));
        // The golden file is the fixture with the same extension, for example FRAMESCOPE_FIXTURES
        // "/validation_host/report.csv".
        EXPECT_EQ(ReadFileBytes(path),
                  ReadFileBytes(std::string(FRAMESCOPE_FIXTURES "/validation_host/report") + kind.Extension));
    }
}

TEST(QVReportExport, MisuseIsRefusedWithItsLogLine)
{
    TempDir dir;
    for (const WriterKind& kind : AllWriters()) {
        SCOPED_TRACE(kind.ClassName);
        const std::string name = kind.ClassName;
        const std::string tsv = "tsv: Error in " + name;
        const std::string path = dir.Path("misuse" + std::string(kind.Extension));
        auto writer = kind.Make();
        LogCapture log;

        // Before any open, both AddReport and CloseReportExport return false and log "report not
        // opened".
        EXPECT_FALSE(writer->AddReport(0x80000, 1, "early", -1));
        EXPECT_TRUE(log.Contains(tsv + ".AddReport - report not opened."));
        EXPECT_FALSE(writer->CloseReportExport());
        // The PDF writer's close message is the only one checked without the "tsv: " prefix.
        EXPECT_TRUE(log.Contains(name == "TQVReportExportPDF"
                                     ? "Error in TQVReportExportPDF.CloseReportExport - report not opened."
                                     : tsv + ".CloseReportExport - report not opened."));

        ASSERT_TRUE(writer->OpenReportExport("a.aac", path));
        // A second open while a report is open is refused and leaves the first report open, which
        // the AddReport below relies on.
        EXPECT_FALSE(writer->OpenReportExport("a.aac", dir.Path("other")));
        EXPECT_TRUE(log.Contains(tsv + ".OpenReportExport - report already opened."));
        EXPECT_TRUE(writer->AddReport(0x80000, 1, "one", -1));
        // ReportIndex counts the lines added since the open and drops back to 0 at close.
        EXPECT_EQ(writer->ReportIndex(), 1);
        EXPECT_TRUE(writer->CloseReportExport());
        EXPECT_EQ(writer->ReportIndex(), 0);

        // A second report onto the same file is refused and the file stays as it was.
        const std::string before = ReadFileBytes(path);
        // The path now exists from the first report, so this open is refused and must leave the
        // file's bytes and the closed state untouched.
        EXPECT_FALSE(writer->OpenReportExport("b.aac", path));
        EXPECT_TRUE(log.Contains(tsv + ".OpenReportExport - " + kind.FileKind + " file already exists."));
        EXPECT_EQ(ReadFileBytes(path), before);
        EXPECT_FALSE(writer->IsReportOpen());

        // A missing folder makes the open fail with the generic "call..." line instead of one of
        // the specific messages.
        EXPECT_FALSE(writer->OpenReportExport("a.aac", dir.Path("no-such-folder/report")));
        EXPECT_TRUE(log.Contains("Error in " + name + ".OpenReportExport call..."));
        EXPECT_FALSE(writer->IsReportOpen());
    }
}

TEST(QVReportExport, DestroyingAnOpenWriterCompletesTheFile)
{
    TempDir dir;
    for (const WriterKind& kind : AllWriters()) {
        SCOPED_TRACE(kind.ClassName);
        const std::string closed = dir.Path(std::string("closed") + kind.Extension);
        const std::string destroyed = dir.Path(std::string("destroyed") + kind.Extension);
        auto writer = kind.Make();
        ASSERT_TRUE(WriteReport(*writer, closed, GoldenLines));
        {
            // The inner scope ends without a close, so the destructor alone must finish the file
            // before it is read below.
            auto other = kind.Make();
            ASSERT_TRUE(other->OpenReportExport(GoldenFileName, destroyed));
            for (const ReportLine& line : GoldenLines)
                ASSERT_TRUE(other->AddReport(line.Module, line.ReportType, line.ReportMessage, line.StreamID));
        }
        // For PDF only the "%PDF-" header is checked; the text formats must equal the explicitly
        // closed file exactly.
        if (std::string(kind.FileKind) == "PDF")
            EXPECT_EQ(ReadFileBytes(destroyed).substr(0, 5), "%PDF-");
        else
            EXPECT_EQ(ReadFileBytes(destroyed), ReadFileBytes(closed));
    }
}

// Keeps files written by this process below limit bytes while alive.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first, so a write past the limit fails with an error instead of ending
    // the test process. Only the soft limit is lowered; the hard limit stays as it was.
    explicit FileSizeLimit(rlim_t limit)
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit reduced = previous_;
        reduced.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &reduced);
    }
    ~FileSizeLimit()
    {
        // The limit is restored before the old handler, so no write can hit the small limit while
        // the default signal action is back in place.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(QVReportExport, AFullDiskIsAFailureNeverASuccess)
{
    TempDir dir;
    // 3000 messages of 48 characters each come to about 144000 bytes, far beyond the 4096-byte cap
    // in every format.
    std::vector<ReportLine> many(3000, {0x80000, 2, "Junk bytes between frames at 0x0000000000001000", -1});
    for (const WriterKind& kind : AllWriters()) {
        SCOPED_TRACE(kind.ClassName);
        const std::string path = dir.Path(std::string("full") + kind.Extension);
        auto writer = kind.Make();
        LogCapture log;
        bool closed;
        {
            // The cap lives only until the close, so the checks below and the rest of the process
            // run without it.
            FileSizeLimit limit(4096);
            ASSERT_TRUE(writer->OpenReportExport("a.aac", path));
            for (const ReportLine& line : many)
                writer->AddReport(line.Module, line.ReportType, line.ReportMessage, line.StreamID);
            closed = writer->CloseReportExport();
        }
        // Closing must report the failure, log the "call..." line and leave the writer closed.
        EXPECT_FALSE(closed);
        EXPECT_TRUE(log.Contains(std::string("Error in ") + kind.ClassName + ".CloseReportExport call..."));
        EXPECT_FALSE(writer->IsReportOpen());
        // What was written before the failure stays.
        EXPECT_EQ(ReadFileBytes(path).size(), 4096u);
    }
}

TEST(QVReportExport, AFileRemovedWhileWritingIsAFailure)
{
    TempDir dir;
    for (const WriterKind& kind : AllWriters()) {
        SCOPED_TRACE(kind.ClassName);
        const std::string path = dir.Path(std::string("removed") + kind.Extension);
        auto writer = kind.Make();
        LogCapture log;
        ASSERT_TRUE(writer->OpenReportExport("a.aac", path));
        EXPECT_TRUE(writer->AddReport(0x80000, 1, "line", -1));
        // The file is removed between the add and the close; the close must then fail and log its
        // "call..." line.
        ASSERT_EQ(unlink(path.c_str()), 0);
        EXPECT_FALSE(writer->CloseReportExport());
        EXPECT_TRUE(log.Contains(std::string("Error in ") + kind.ClassName + ".CloseReportExport call..."));
    }
}

TEST(QVReportExport, EscapingPerFormat)
{
    TempDir dir;
    // A single message whose characters each format treats differently.
    const std::vector<ReportLine> lines = {{0x80000, 1, "a <b> & c, \"d\"", -1}};
    struct Case {
        const char* Extension;
        std::string Expected;
    };
    // XML and HTML escape <, > and & but keep the quotes. CSV quotes the field because of the
    // comma and doubles the inner quotes, after index 1, module Sonaris, an empty stream id for -1
    // and type Info. TXT writes the text raw, padded to 50 characters: the message has 14, so 36
    // spaces follow.
    const Case cases[] = {
        {".xml", "    <REPORT_MESSAGE>a &lt;b&gt; &amp; c, \"d\"</REPORT_MESSAGE>\r\n"},
        {".html", " <TD>a &lt;b&gt; &amp; c, \"d\"</TD></TR>\r\n"},
        {".csv", "1,Sonaris,,Info,\"a <b> & c, \"\"d\"\"\"\r\n"},
        {".txt", "|a <b> & c, \"d\"" + std::string(50 - 14, ' ') + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Extension);
        const std::string path = dir.Path(std::string("escape") + c.Extension);
        // NewReportExportForFile picks the writer from the extension, so this test also goes
        // through the factory.
        auto writer = NewReportExportForFile(path);
        ASSERT_TRUE(WriteReport(*writer, path, lines, "x<y>&z.aac"));
        const std::string bytes = ReadFileBytes(path);
        // Only the expected fragment has to appear; the whole file is printed when it does not.
        EXPECT_NE(bytes.find(c.Expected), std::string::npos) << bytes;
    }
}

TEST(QVReportExport, XmlParsesWhateverTheTextsHold)
{
    // A missing xmllint makes the test fail rather than be skipped.
    ASSERT_TRUE(ToolAvailable("xmllint")) << "xmllint is not installed (scripts/setup installs it)";
    TempDir dir;
    // Control characters, malformed UTF-8 and markup in the file name and the messages.
    const std::vector<ReportLine> lines = {
        {0x80000, 1, "bell \x07 nul-free, escape \x1B", -1},
        {0x80000, 3, "latin-1 caf\xE9 and a cut sequence \xE2\x82", 0},
        {0x80000, 2, "</REPORT_MESSAGE><evil/>", 1},
    };
    const std::string path = dir.Path("hostile.xml");
    TQVReportExportXML writer;
    ASSERT_TRUE(WriteReport(writer, path, lines, "caf\xE9 <&>.aac"));
    // A count of 3 proves the file parses and the injected closing tag created no elements. "2>&1"
    // puts xmllint's errors into the output that is shown on failure.
    const CommandResult parsed = RunCommand("xmllint --xpath 'count(//REPORT)' " + ShellQuote(path) + " 2>&1");
    EXPECT_EQ(parsed.Status, 0) << parsed.Output;
    EXPECT_EQ(parsed.Output, "3\n");
    const CommandResult message =
        RunCommand("xmllint --xpath 'string(//REPORT[@INDEX=\"2\"]/REPORT_MESSAGE)' " + ShellQuote(path));
    // The message made of markup must come back as plain text, exactly as it was written.
    EXPECT_EQ(message.Output, "</REPORT_MESSAGE><evil/>\n");
}

TEST(QVReportExport, WriterIsChosenByExtension)
{
    struct Case {
        const char* File;
        const char* Expected;
    };
    // Extensions match in any letter case, .htm and .html both give HTML, and an unknown or
    // missing extension falls back to TXT. Only the last path component counts, so
    // "dir.csv/report" gives TXT.
    const Case cases[] = {
        {"report.csv", "CSV"},   {"report.XML", "XML"},  {"report.Pdf", "PDF"},
        {"report.HTM", "HTML"},  {"report.html", "HTML"}, {"report.log", "TXT"},
        {"report", "TXT"},       {"dir.csv/report", "TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        auto writer = NewReportExportForFile(c.File);
        // "?" means none of the five writer classes matched.
        const std::string kind = dynamic_cast<TQVReportExportCSV*>(writer.get())    ? "CSV"
                                 : dynamic_cast<TQVReportExportXML*>(writer.get())  ? "XML"
                                 : dynamic_cast<TQVReportExportPDF*>(writer.get())  ? "PDF"
                                 : dynamic_cast<TQVReportExportHTML*>(writer.get()) ? "HTML"
                                 : dynamic_cast<TQVReportExportTXT*>(writer.get())  ? "TXT"
                                                                                     : "?";
        EXPECT_EQ(kind, c.Expected);
    }
}

} // namespace
