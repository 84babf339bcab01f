/*
 * Writes the report as an HTML page. The opening writes the head, style rules for three table ids
 * and the column headers. Each line becomes a table row, and its report type picks the row's
 * colours. Closing ends the table and adds the maker's contact footer. File names, module names
 * and messages go through HtmlText.
 */
#include "QVReportExportHTML.h"

#include "ReportText.h"
#include "ValidationModuleUtils.h"

namespace {

std::string HtmlText(std::string_view text)
{
    // ValidUtf8 runs before escaping, so the escaped text is made from its output.
    return EscapeMarkup(ValidUtf8(text));
}

// One style element scoped to #id, giving the header, cell and hover colours; only box-table-a is
// given 90% width.
std::string TableStyleLine(const std::string& id, bool fullWidth, const char* cellBackground,
                           const char* hoverBackground)
{
    const std::string sel = "#" + id;
    return "    <style type=\"text/css\">" + sel +
           "{font-family:\"Lucida Sans Unicode\", \"Lucida Grande\", Sans-Serif;font-size:11px;" +
           (fullWidth ? "width:90%;" : "") + "text-align:left;border-collapse:collapse;margin:20px;}" + sel +
           " th{font-size:12px;font-weight:normal;background:#b9c9fe;border-top:4px solid #aabcfe;"
           "border-bottom:1px solid #fff;color:#039;padding:8px;}" +
           sel + " td{background:" + cellBackground +
           ";border-bottom:1px solid #fff;color:#669;border-top:1px solid transparent;padding:8px;}" + sel +
           " tr:hover td{background:" + hoverBackground + ";color:#339;}</style>";
}

// Report types 2 and 3 give the row the id that the box-table-c or box-table-b rules style, so the
// row's cells take that table's colours; for example, type 3 gets the pink cells of box-table-b,
// and any other type keeps the default.
const char* RowOpening(int32_t ReportType)
{
    switch (ReportType) {
    case 2: return "        <TR id=\"box-table-c\">";
    case 3: return "        <TR id=\"box-table-b\">";
    default: return "        <TR>";
    }
}

} // namespace

TQVReportExportHTML::TQVReportExportHTML() : TQVReportExport("TQVReportExportHTML", "HTML") {}

TQVReportExportHTML::~TQVReportExportHTML()
{
    Destroy();
}

void TQVReportExportHTML::WriteOpening(const std::string& FileName)
{
    TReportFile& f = FDestinationFile;
    f.WriteLine("<HTML>");
    f.WriteLine("  <HEAD>");
    // UTF-8 rather than a single-byte code page: file names and messages may hold any character.
    f.WriteLine("    <META Http-Equiv=\"Content-Type\" Content=\"text/html; charset=utf-8\">");
    f.WriteLine("  </HEAD>");
    f.WriteLine("  <BODY>");
    f.WriteLine("    <TABLE width=\"100%\">");
    f.WriteLine("      <TR>");
    f.WriteLine("        <TD align=\"left\">");
    f.WriteLine(std::string("          <a href=\"") + MakerWebAddress + "\">" + MakerName + "</a>");
    f.WriteLine("        </TD>");
    f.WriteLine("      </TR>");
    f.WriteLine("    </TABLE>");
    f.WriteLine(TableStyleLine("box-table-a", true, "#e8edff", "#d0dafd"));
    f.WriteLine(TableStyleLine("box-table-b", false, "#ffe8ed", "#fdd0da"));
    f.WriteLine(TableStyleLine("box-table-c", false, "#ffffbd", "#fdfdad"));
    f.WriteLine("    <style type=\"text/css\">.header-color { color: #039;font-family:\"Lucida Sans Unicode\", "
                "\"Lucida Grande\", Sans-Serif;font-size:24px;padding:16px; }</style>");
    f.WriteLine("    <style type=\"text/css\">.footer-color { color: #039;font-family:\"Lucida Sans Unicode\", "
                "\"Lucida Grande\", Sans-Serif;font-size:14px;padding:16px; }</style>");
    f.WriteLine("");
    f.WriteLine("    <TABLE width=\"100%\">");
    f.WriteLine("      <TR>");
    f.WriteLine("        <TD align=\"center\"><span class=\"header-color\" align=\"center\">Media Validation "
                "Report</span></TD>");
    f.WriteLine("      </TR>");
    f.WriteLine("    </TABLE>");
    f.WriteLine("    </BR>");
    // The file name is escaped, so its characters cannot break the markup.
    f.WriteLine("    <span class=\"header-color\">File: " + HtmlText(FileName) + "</span>");
    f.WriteLine("    <TABLE id=\"box-table-a\">");
    f.WriteLine("      <THEAD>");
    f.WriteLine("        <TR>");
    // Five captions, matching the five cells that each WriteReport row writes.
    for (const char* caption : {"#", "Module", "Stream", "Type", "Message"})
        f.WriteLine(std::string("          <TH SCOPE=\"col\" align=\"left\">") + caption + "</TH>");
    f.WriteLine("        </TR>");
    f.WriteLine("      </THEAD>");
    f.WriteLine("      <TBODY>");
}

void TQVReportExportHTML::WriteReport(int32_t Module, int32_t ReportType, const std::string& ReportMessage,
                                      int32_t StreamID)
{
    // The row number is FReportIndex + 1, because the index counts the rows already written.
    FDestinationFile.WriteLine(std::string(RowOpening(ReportType)) + "<TD>" + std::to_string(FReportIndex + 1) +
                               "</TD> <TD>" + HtmlText(GetValidationModuleName(static_cast<uint32_t>(Module))) +
                               "</TD> <TD>" + GetStreamIDText(StreamID) + "</TD> <TD>" +
                               GetReportTypeName(ReportType) + "</TD> <TD>" + HtmlText(ReportMessage) +
                               "</TD></TR>");
}

void TQVReportExportHTML::WriteClosing()
{
    TReportFile& f = FDestinationFile;
    // Ends the TBODY and TABLE left open by WriteOpening before adding the footer and closing the
    // page.
    f.WriteLine("      </TBODY>");
    f.WriteLine("    </TABLE>");
    f.WriteLine("    <TABLE width=\"90%\">");
    f.WriteLine("      <TR>");
    f.WriteLine("        <TD align=\"center\">");
    f.WriteLine(std::string("          <span class=\"footer-color\">") + MakerContactLine + "</span>");
    f.WriteLine("        </TD>");
    f.WriteLine("      </TR>");
    f.WriteLine("    </TABLE>");
    f.WriteLine("  </BODY>");
    f.WriteLine("</HTML>");
}
