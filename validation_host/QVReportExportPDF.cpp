/*
 * Writes the report as a PDF through TReportPdfDocument. The document is created on opening with
 * the title, web address, file name and local time, and it takes one five-cell row per line.
 * Closing finishes it and drops it, and a failure drops it unfinished.
 */
#include "QVReportExportPDF.h"

#include "ReportText.h"
#include "ValidationModuleUtils.h"

#include <ctime>

namespace {

constexpr const char* ReportTitle = "Brelmont - Media Validation Report";

// The local time as "hh:nn:ss dd.mm.yyyy".
std::string LocalDateTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // localtime_r fills a local tm and does not use shared static storage.
    localtime_r(&now, &local);
    char text[32] = {};
    // The format gives 19 characters, which fits the 32-byte buffer with its terminator.
    std::strftime(text, sizeof text, "%H:%M:%S %d.%m.%Y", &local);
    return text;
}

} // namespace

TQVReportExportPDF::TQVReportExportPDF() : TQVReportExport("TQVReportExportPDF", "PDF") {}

TQVReportExportPDF::~TQVReportExportPDF()
{
    Destroy();
}

void TQVReportExportPDF::WriteOpening(const std::string& FileName)
{
    // The document writes into FDestinationFile; WriteClosing and DiscardReport release it before
    // the base closes or abandons that file.
    FDocument = std::make_unique<TReportPdfDocument>(FDestinationFile, ReportTitle, MakerWebAddress,
                                                     ValidUtf8WithoutControls(FileName), LocalDateTime());
}

void TQVReportExportPDF::WriteReport(int32_t Module, int32_t ReportType, const std::string& ReportMessage,
                                     int32_t StreamID)
{
    FDocument->AddRow({std::to_string(FReportIndex + 1),
                       ValidUtf8WithoutControls(GetValidationModuleName(static_cast<uint32_t>(Module))),
                       GetStreamIDText(StreamID), GetReportTypeName(ReportType),
                       ValidUtf8WithoutControls(ReportMessage)});
}

void TQVReportExportPDF::WriteClosing()
{
    FDocument->Finish();
    // Released once finished, so a later DiscardReport or a reopening starts without a document.
    FDocument.reset();
}

void TQVReportExportPDF::DiscardReport() noexcept
{
    FDocument.reset();
}

std::string TQVReportExportPDF::NotOpenedOnCloseLine() const
{
    // Overrides the base's closing-without-report log line for this writer.
    return "Error in TQVReportExportPDF.CloseReportExport - report not opened.";
}
