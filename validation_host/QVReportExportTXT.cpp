/*
 * Writes a report as fixed-width plain text. WriteOpening emits a slash-framed banner, the file
 * name and a column header row, and WriteReport then appends one padded table row per report.
 * WriteClosing adds nothing, so the table simply ends with the last row. Every line goes through
 * FDestinationFile.WriteLine.
 */
#include "QVReportExportTXT.h"

#include "ReportText.h"
#include "ValidationModuleUtils.h"

namespace {

constexpr size_t FrameWidth = 54;

// "//" + 8 blanks + text, padded so that the closing "//" ends the 54-character frame.
std::string FramedLine(const std::string& text)
{
    return PadRight("//        " + text, FrameWidth - 2) + "//";
}

std::string TableLine(const std::string& number, const std::string& module, const std::string& stream,
                      const std::string& type, const std::string& message)
{
    // Each field is padded to its column width so the pipes line up under the header, which
    // WriteOpening builds with this same function.
    return PadRight(number, 5) + "|" + PadRight(module, 30) + "|" + PadRight(stream, 6) + "|" + PadRight(type, 10) +
           "|" + PadRight(message, 50);
}

} // namespace

TQVReportExportTXT::TQVReportExportTXT() : TQVReportExport("TQVReportExportTXT", "TXT") {}

TQVReportExportTXT::~TQVReportExportTXT()
{
    // Called from this destructor rather than the base's, so any virtual calls Destroy makes still
    // reach this class's overrides.
    Destroy();
}

void TQVReportExportTXT::WriteOpening(const std::string& FileName)
{
    const std::string rule(FrameWidth, '/');
    FDestinationFile.WriteLine(rule);
    FDestinationFile.WriteLine(FramedLine("Media Validation Report"));
    FDestinationFile.WriteLine(FramedLine(MakerName));
    FDestinationFile.WriteLine(FramedLine(MakerWebAddress));
    FDestinationFile.WriteLine(rule);
    FDestinationFile.WriteLine("");
    FDestinationFile.WriteLine("FileName: " + FileName);
    FDestinationFile.WriteLine("");
    FDestinationFile.WriteLine("Validation Report");
    FDestinationFile.WriteLine("");
    FDestinationFile.WriteLine(TableLine("#", "Module", "Stream", "Type", "Message"));
    FDestinationFile.WriteLine(std::string(104, '-'));
}

void TQVReportExportTXT::WriteReport(int32_t Module, int32_t ReportType, const std::string& ReportMessage,
                                     int32_t StreamID)
{
    // The shown number is FReportIndex plus one, while the XML writer emits FReportIndex itself.
    FDestinationFile.WriteLine(TableLine(std::to_string(FReportIndex + 1),
                                         GetValidationModuleName(static_cast<uint32_t>(Module)),
                                         GetStreamIDText(StreamID), GetReportTypeName(ReportType), ReportMessage));
}

void TQVReportExportTXT::WriteClosing() {}
