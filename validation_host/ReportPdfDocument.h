#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TReportFile;

// The paged PDF report: a header with the title and the maker's web address, a footer with the
// creation time and "Page n/N", the "File : " line, an outline entry and a five-column table whose
// cells wrap inside their columns. Rows are measured as they arrive and drawn only at Finish, when
// the page count is known. A row never splits across pages unless it is taller than a page.
class TReportPdfDocument {
public:
    using Row = std::array<std::string, 5>;

    // The document writes into output; all texts are valid UTF-8.
    TReportPdfDocument(TReportFile& output, const std::string& title, const std::string& webAddress,
                       const std::string& fileName, const std::string& dateTime);
    ~TReportPdfDocument();
    TReportPdfDocument(const TReportPdfDocument&) = delete;
    TReportPdfDocument& operator=(const TReportPdfDocument&) = delete;

    void AddRow(Row row);
    // Draws every page and completes the file; throws on any failure.
    void Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
