/*
 * Runs the open, add and close sequence shared by all report writers and turns each exception from
 * a format's Write* parts into a logged message and a false result. The writer counts as open
 * while FDestinationFileName is not empty. ForgetReport clears that name, the file and the
 * format's own data, so after any failure the writer is closed again and can be reopened.
 */
#include "QVReportExport.h"

#include "LogDebugMessage.h"

#include <sys/stat.h>
#include <system_error>

namespace {

bool PathTaken(const std::string& path)
{
    struct stat st {};
    // lstat, so a symbolic link counts as taken even when its target is missing.
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

TQVReportExport::TQVReportExport(const char* className, const char* fileKind)
    : className_(className), fileKind_(fileKind)
{
}

bool TQVReportExport::OpenReportExport(const std::string& FileName, const std::string& ReportFileName)
{
    if (IsReportOpen()) {
        LogDebugMessage(std::string("tsv: Error in ") + className_ + ".OpenReportExport - report already opened.");
        return false;
    }
    const std::string alreadyExists =
        std::string("tsv: Error in ") + className_ + ".OpenReportExport - " + fileKind_ + " file already exists.";
    if (PathTaken(ReportFileName)) {
        LogDebugMessage(alreadyExists);
        return false;
    }
    try {
        // An empty name could never mark the report open, so it is sent down the same failure path
        // as a name that cannot be created.
        if (ReportFileName.empty())
            throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
        FDestinationFile.Create(ReportFileName);
        FDestinationFileName = ReportFileName;
        FReportIndex = 0;
        WriteOpening(FileName);
        // Flushing here makes a write error in the opening lines show now rather than at a later
        // call.
        FDestinationFile.Flush();
        return true;
    } catch (const std::system_error& e) {
        ForgetReport();
        // Someone created the file between the check and the creation.
        LogDebugMessage(e.code() == std::errc::file_exists
                            ? alreadyExists
                            : std::string("Error in ") + className_ + ".OpenReportExport call...");
        return false;
    } catch (...) {
        ForgetReport();
        LogUnexpected("OpenReportExport");
        return false;
    }
}

bool TQVReportExport::AddReport(int32_t Module, int32_t ReportType, const std::string& ReportMessage,
                                int32_t StreamID)
{
    if (!IsReportOpen()) {
        LogDebugMessage(std::string("tsv: Error in ") + className_ + ".AddReport - report not opened.");
        return false;
    }
    try {
        WriteReport(Module, ReportType, ReportMessage, StreamID);
        // The index rises only after a successful write, so it counts the lines written and the
        // next row number is one more.
        ++FReportIndex;
        return true;
    } catch (...) {
        LogUnexpected("AddReport");
        return false;
    }
}

bool TQVReportExport::CloseReportExport()
{
    if (!IsReportOpen()) {
        LogDebugMessage(NotOpenedOnCloseLine());
        return false;
    }
    bool closed = false;
    try {
        WriteClosing();
        FDestinationFile.Close();
        closed = true;
    } catch (...) {
        LogUnexpected("CloseReportExport");
    }
    // Forgotten whether closing worked or not, so even a failed close leaves the writer closed.
    ForgetReport();
    return closed;
}

std::string TQVReportExport::NotOpenedOnCloseLine() const
{
    return std::string("tsv: Error in ") + className_ + ".CloseReportExport - report not opened.";
}

void TQVReportExport::Destroy() noexcept
{
    // Called from the final class's destructor, while that class still exists, so that the virtual
    // Write* parts still reach its own code.
    try {
        if (IsReportOpen())
            CloseReportExport();
    } catch (...) {
        ForgetReport();
        LogUnexpected("Destroy");
    }
}

void TQVReportExport::LogUnexpected(const char* operation) const
{
    LogDebugMessage(std::string("Error in ") + className_ + "." + operation + " call...");
}

void TQVReportExport::ForgetReport() noexcept
{
    DiscardReport();
    FDestinationFile.Abandon();
    FDestinationFileName.clear();
    FReportIndex = 0;
}
