/*
 * Declares the PDF report writer, which overrides the export hooks and keeps its page layout in a
 * TReportPdfDocument owned through FDocument.
 */
#pragma once
#include "QVReportExport.h"
#include "ReportPdfDocument.h"

#include <memory>

class TQVReportExportPDF final : public TQVReportExport {
public:
    TQVReportExportPDF();
    ~TQVReportExportPDF() override;

protected:
    void WriteOpening(const std::string& FileName) override;
    void WriteReport(int32_t Module, int32_t ReportType, const std::string& ReportMessage, int32_t StreamID) override;
    void WriteClosing() override;
    void DiscardReport() noexcept override;
    std::string NotOpenedOnCloseLine() const override;

private:
    std::unique_ptr<TReportPdfDocument> FDocument;
};
