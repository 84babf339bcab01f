/*
 * Writes a report as an XML document. WriteOpening emits the declaration, the root element and a
 * header section with the file name, then opens REPORT_SECTION. WriteReport adds one REPORT
 * element per report, and WriteClosing closes the section and the root, so the elements are all
 * closed only after WriteClosing runs.
 */
#include "QVReportExportXML.h"

#include "ReportText.h"
#include "ValidationModuleUtils.h"

namespace {

std::string XmlText(std::string_view text)
{
    // Applied only to the file name and the message; the other fields come from numbers or fixed
    // name lookups.
    return EscapeMarkup(ValidUtf8WithoutControls(text));
}

} // namespace

TQVReportExportXML::TQVReportExportXML() : TQVReportExport("TQVReportExportXML", "XML") {}

TQVReportExportXML::~TQVReportExportXML()
{
    Destroy();
}

void TQVReportExportXML::WriteOpening(const std::string& FileName)
{
    FDestinationFile.WriteLine("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    FDestinationFile.WriteLine("<MEDIA_VALIDATION_REPORT>");
    FDestinationFile.WriteLine("  <MEDIA_VALIDATION_REPORT_HEADER_SECTION>");
    FDestinationFile.WriteLine("    <FILE_NAME>" + XmlText(FileName) + "</FILE_NAME>");
    FDestinationFile.WriteLine("  </MEDIA_VALIDATION_REPORT_HEADER_SECTION>");
    FDestinationFile.WriteLine("  <REPORT_SECTION>");
}

void TQVReportExportXML::WriteReport(int32_t Module, int32_t ReportType, const std::string& ReportMessage,
                                     int32_t StreamID)
{
    // The INDEX attribute is FReportIndex as it stands, whereas the TXT writer shows it plus one.
    FDestinationFile.WriteLine("  <REPORT INDEX=\"" + std::to_string(FReportIndex) + "\">");
    FDestinationFile.WriteLine("    <MODULE_ID>" + std::to_string(Module) + "</MODULE_ID>");
    FDestinationFile.WriteLine("    <STREAM_ID>" + GetStreamIDText(StreamID) + "</STREAM_ID>");
    FDestinationFile.WriteLine("    <REPORT_TYPE>" + GetReportTypeName(ReportType) + "</REPORT_TYPE>");
    FDestinationFile.WriteLine("    <REPORT_MESSAGE>" + XmlText(ReportMessage) + "</REPORT_MESSAGE>");
    FDestinationFile.WriteLine("  </REPORT>");
}

void TQVReportExportXML::WriteClosing()
{
    FDestinationFile.WriteLine("  </REPORT_SECTION>");
    FDestinationFile.WriteLine("</MEDIA_VALIDATION_REPORT>");
}
