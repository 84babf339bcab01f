#pragma once
#include "ReportFile.h"

#include <cstdint>
#include <string>

// The maker's lines, the same in every report format.
inline constexpr const char* MakerName = "Brelmont Ltd.";
inline constexpr const char* MakerWebAddress = "https://www.brelmont.com";
inline constexpr const char* MakerContactLine = "Brelmont Ltd. | https://www.brelmont.com | support@brelmont.com";

// A report writer: OpenReportExport once, AddReport once per line in report order, then
// CloseReportExport (or destruction). Nothing is thrown to the caller: every failure is logged
// and answered with false. Lines are buffered, so a write failure shows at a later AddReport or
// at CloseReportExport at the latest, which then answers false. Texts are UTF-8.
class TQVReportExport {
public:
    virtual ~TQVReportExport() = default;
    TQVReportExport(const TQVReportExport&) = delete;
    TQVReportExport& operator=(const TQVReportExport&) = delete;

    // FileName: the validated media file as shown in the report; ReportFileName: the file to create,
    // which must not exist yet.
    bool OpenReportExport(const std::string& FileName, const std::string& ReportFileName);
    bool AddReport(int32_t Module, int32_t ReportType, const std::string& ReportMessage, int32_t StreamID);
    bool CloseReportExport();

    bool IsReportOpen() const { return !FDestinationFileName.empty(); }
    int32_t ReportIndex() const { return FReportIndex; }

protected:
    // className names the writer in log lines, fileKind the format ("XML", "CSV", ...).
    TQVReportExport(const char* className, const char* fileKind);

    // The final writer's destructor calls this while its own parts still exist.
    void Destroy() noexcept;

    // The format's parts; they throw on failure. FDestinationFile is open while they run.
    virtual void WriteOpening(const std::string& FileName) = 0;
    virtual void WriteReport(int32_t Module, int32_t ReportType, const std::string& ReportMessage,
                             int32_t StreamID) = 0;
    virtual void WriteClosing() = 0;
    // Drops whatever the format holds after a failure.
    virtual void DiscardReport() noexcept {}
    // The line logged when closing with nothing open.
    virtual std::string NotOpenedOnCloseLine() const;

    TReportFile FDestinationFile;
    std::string FDestinationFileName;
    int32_t FReportIndex = 0;

private:
    void LogUnexpected(const char* operation) const;
    void ForgetReport() noexcept;

    const char* className_;
    const char* fileKind_;
};
