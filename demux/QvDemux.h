#pragma once
#include "QvDemuxExports.h"

#include <cstdint>
#include <memory>
#include <string>

class DynamicLibrary;

// One container kind: the library that is loaded and the companion it depends on (may be empty).
struct TQvDemuxLibraryNames {
    const char* Kind;
    const char* QVDemuxLibraryName;
    const char* CVDemuxLibraryName;
};

// The kinds in the order they are tried when a file is opened; the last one is MPEG-2.
inline constexpr TQvDemuxLibraryNames QvDemuxLibraries[] = {
    {"MP4/QuickTime", "libqv_demux_mp4.so", "libcv_demux_mp4.so"},
    {"QuickTime ProRes", "libqv_demux_prores.so", ""},
    {"MXF", "libqv_demux_mxf.so", "libcv_demux_mxf.so"},
    {"WAV", "libqv_demux_wav.so", ""},
    {"AVI", "libqv_demux_avi.so", ""},
    {"ASF", "libqv_demux_asf.so", "libcv_demux_asf.so"},
    {"MPEG-2", "libqv_demux_mp2.so", "libcv_demux_mp2.so"},
};
inline constexpr const TQvDemuxLibraryNames& QvDemuxMPEG2Library = QvDemuxLibraries[6];

// Binding to one demultiplexer library and its seven exports. Used by one thread at a time,
// except AbortDemux, which may be called while DemuxStreamCallBack runs on another thread.
class TQvDemux {
public:
    TQvDemux(const std::string& QVDemuxLibraryName, const std::string& CVDemuxLibraryName);
    ~TQvDemux();
    TQvDemux(const TQvDemux&) = delete;
    TQvDemux& operator=(const TQvDemux&) = delete;

    // LibraryPath: folder to load from; empty for the running program's folder.
    bool LoadQVDemuxLibrary(const std::string& LibraryPath = "");
    bool UnloadQVDemuxLibrary();

    bool LoadFile(const std::string& FileName);
    bool UnloadFile();
    bool GetStreamsCount(int32_t& Count);
    bool GetStreamMediaType(int32_t nIndex, int32_t& pProgramID, int32_t& pStreamMediaType, int32_t& pStreamID);
    bool DemuxStreamToFile(int32_t nIndex, const std::string& FileName);
    bool DemuxStreamCallBack(int32_t nIndex, SendDataFunc pfnSendData, void* pSendCallbackOwner);
    bool AbortDemux(int32_t nTimeOutMS);

    const std::string& QVDemuxLibraryName() const { return FQVDemuxLibraryName; }

private:
    void Destroy();
    void ForgetFunctions();

    std::unique_ptr<DynamicLibrary> FHandle;
    QvDemuxLoadFileFunc FLoadFileFunc = nullptr;
    QvDemuxUnloadFileFunc FUnloadFileFunc = nullptr;
    QvDemuxGetStreamsCountFunc FGetStreamsCountFunc = nullptr;
    QvDemuxGetStreamMediaTypeFunc FGetStreamMediaTypeFunc = nullptr;
    QvDemuxDemuxStreamToFileFunc FDemuxStreamToFileFunc = nullptr;
    QvDemuxDemuxStreamCallBackFunc FDemuxStreamCallBackFunc = nullptr;
    QvDemuxAbortDemuxFunc FAbortDemuxFunc = nullptr;
    std::string FQVDemuxLibraryName;
    std::string FCVDemuxLibraryName;
};

// True when the MPEG-2 library can be loaded from LibraryPath (empty: the program's folder).
bool CheckMPEG2Libraries(const std::string& LibraryPath = "");

// True when the MPEG-2 library sees exactly one stream in FileName; MediaType is that stream's type.
bool GetFirstESMediaType(const std::string& FileName, int32_t& MediaType, const std::string& LibraryPath = "");
