/*
 * Picks the report writer class from the report file name's extension, compared in lower case,
 * with TXT as the fallback for anything unrecognised.
 */
#include "ReportExportFactory.h"

#include "QVReportExportCSV.h"
#include "QVReportExportHTML.h"
#include "QVReportExportPDF.h"
#include "QVReportExportTXT.h"
#include "QVReportExportXML.h"

#include <algorithm>
#include <cctype>

namespace {

std::string LowerCaseExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory name, so "out.d/report" has no extension
    // and gets the TXT writer.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    // The extension keeps its dot, so "Report.PDF" gives ".pdf". A name ending in a dot gives "."
    // and falls through to TXT.
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

std::unique_ptr<TQVReportExport> NewReportExportForFile(const std::string& ReportFileName)
{
    const std::string extension = LowerCaseExtension(ReportFileName);
    if (extension == ".csv")
        return std::make_unique<TQVReportExportCSV>();
    if (extension == ".xml")
        return std::make_unique<TQVReportExportXML>();
    if (extension == ".pdf")
        return std::make_unique<TQVReportExportPDF>();
    if (extension == ".html" || extension == ".htm")
        return std::make_unique<TQVReportExportHTML>();
    return std::make_unique<TQVReportExportTXT>();
}
