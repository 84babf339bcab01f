/*
 * Writes the report as CSV: a header row on opening, one row per line numbered from 1, and nothing
 * more on closing.
 */
#include "QVReportExportCSV.h"

#include "ReportText.h"
#include "ValidationModuleUtils.h"

TQVReportExportCSV::TQVReportExportCSV() : TQVReportExport("TQVReportExportCSV", "CSV") {}

TQVReportExportCSV::~TQVReportExportCSV()
{
    Destroy();
}

void TQVReportExportCSV::WriteOpening(const std::string&)
{
    FDestinationFile.WriteLine("#,Module,Stream,Type,Message");
}

void TQVReportExportCSV::WriteReport(int32_t Module, int32_t ReportType, const std::string& ReportMessage,
                                     int32_t StreamID)
{
    // Quoted where needed, so that a comma or line break in a text cannot add columns or rows.
    FDestinationFile.WriteLine(std::to_string(FReportIndex + 1) + "," +
                               CsvField(GetValidationModuleName(static_cast<uint32_t>(Module))) + "," +
                               CsvField(GetStreamIDText(StreamID)) + "," + CsvField(GetReportTypeName(ReportType)) +
                               "," + CsvField(ReportMessage));
}

void TQVReportExportCSV::WriteClosing() {}
