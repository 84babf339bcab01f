/*
 * The CSV writer is final, and its destructor calls Destroy, so an open report is closed before
 * the object is gone.
 */
#pragma once
#include "QVReportExport.h"

class TQVReportExportCSV final : public TQVReportExport {
public:
    TQVReportExportCSV();
    ~TQVReportExportCSV() override;

protected:
    void WriteOpening(const std::string& FileName) override;
    void WriteReport(int32_t Module, int32_t ReportType, const std::string& ReportMessage, int32_t StreamID) override;
    void WriteClosing() override;
};
