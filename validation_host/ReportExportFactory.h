#pragma once
#include "QVReportExport.h"

#include <memory>
#include <string>

// The writer for a report file, chosen by its extension without regard to case: ".csv" CSV,
// ".xml" XML, ".pdf" PDF, ".html" or ".htm" HTML, anything else TXT.
std::unique_ptr<TQVReportExport> NewReportExportForFile(const std::string& ReportFileName);
