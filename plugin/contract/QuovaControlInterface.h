#pragma once
// The contract between a validation host and a validation module (".qvl"). Host and module both
// compile this header; they meet only through GetQuovaControl and these interfaces, whose
// method order is the slot order and must never change.
#include "ComBase.h"

#include <cstdint>

// {ED6DC234-32CA-42F2-A86A-DDBBB8E9595D}
constexpr GUID IID_IQuovaControl = {0xED6DC234, 0x32CA, 0x42F2, {0xA8, 0x6A, 0xDD, 0xBB, 0xB8, 0xE9, 0x59, 0x5D}};
// {11F043FC-99FA-4746-AB2D-2069113C714A}
constexpr GUID IID_IQuovaVideoControl = {0x11F043FC, 0x99FA, 0x4746, {0xAB, 0x2D, 0x20, 0x69, 0x11, 0x3C, 0x71, 0x4A}};
// {890065C3-2750-4DC2-B475-78C51D550276}
constexpr GUID IID_IQuovaReportSet = {0x890065C3, 0x2750, 0x4DC2, {0xB4, 0x75, 0x78, 0xC5, 0x1D, 0x55, 0x02, 0x76}};
// {36F3C770-1711-4A72-8085-049A3B8B2E8F}
constexpr GUID IID_IQuovaReset = {0x36F3C770, 0x1711, 0x4A72, {0x80, 0x85, 0x04, 0x9A, 0x3B, 0x8B, 0x2E, 0x8F}};
// {A02ED748-341A-4D36-BFC4-DA8A5A262860}
constexpr GUID IID_IQuovaReport = {0xA02ED748, 0x341A, 0x4D36, {0xBF, 0xC4, 0xDA, 0x8A, 0x5A, 0x26, 0x28, 0x60}};

// Report types of a report line.
constexpr int32_t REPORT_TYPE_NONE = 0;
constexpr int32_t REPORT_TYPE_INFO = 1;
constexpr int32_t REPORT_TYPE_WARNING = 2;
constexpr int32_t REPORT_TYPE_ERROR = 3;

// Stream id of a line that speaks of an elementary-stream file as a whole.
constexpr int32_t STREAM_ID_WHOLE_FILE = -1;

// Video windows are a parameter type only; audio modules never hand one out.
struct IVideoWindow;

struct IQuovaControl : IUnknown {
    virtual HRESULT GetModuleName(const char16_t** moduleName) = 0;
    virtual HRESULT LoadFile(const char16_t* fileName) = 0;
    virtual HRESULT UnloadFile() = 0;
    virtual HRESULT GetMediaDuration(int64_t* duration) = 0;
    virtual HRESULT GetMediaPosition(int64_t* position) = 0;
    virtual HRESULT Play() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetProgress(double* progress) = 0;
    virtual HRESULT Configure(HWND windowHandle) = 0;

protected:
    ~IQuovaControl() = default;
};

struct IQuovaVideoControl : IUnknown {
    virtual HRESULT GetVideoWindowsCount(uint32_t* count) = 0;
    virtual HRESULT GetVideoWindow(uint32_t index, IVideoWindow** videoWindow) = 0;

protected:
    ~IQuovaVideoControl() = default;
};

struct IQuovaReport : IUnknown {
    virtual HRESULT Report(uint32_t module, int32_t reportType, const char16_t* reportMessage, int32_t streamID) = 0;

protected:
    ~IQuovaReport() = default;
};

struct IQuovaReportSet : IUnknown {
    virtual HRESULT SetQuovaReport(IQuovaReport* report) = 0;

protected:
    ~IQuovaReportSet() = default;
};

struct IQuovaReset : IUnknown {
    virtual HRESULT Reset() = 0;

protected:
    ~IQuovaReset() = default;
};

// The module's one export. Returns 0 and an added reference in *control, or -1.
using GetQuovaControlFunc = HRESULT (*)(IQuovaControl** control);
constexpr const char* kGetQuovaControlName = "GetQuovaControl";
