/*
 * Binds to one demultiplexer library, found by name in a folder, and turns its seven plain exports
 * into methods that return true when the export returns 0, log failures, and turn any exception
 * into false. LoadQVDemuxLibrary must succeed before the file and stream methods can reach the
 * library; until then their function pointers are null and they fail with a log line, except
 * UnloadFile. The destructor closes the file and then releases the library. Two free functions use
 * the MPEG-2 kind for a quick availability check and a probe of a file's first stream.
 */
#include "QvDemux.h"

#include "DynamicLibrary.h"
#include "FileUtils.h"
#include "LogDebugMessage.h"

namespace {

// Logged when a function pointer is still null, meaning the library was never loaded or the export
// was not found.
void LogMissing(const char* operation, const char* field)
{
    LogDebugMessage(std::string("Error in TQvDemux.") + operation + " - " + field + " not initialized.");
}

// Logged when the export ran but returned nonzero.
void LogCallFailed(const char* operation, const char* field)
{
    LogDebugMessage(std::string("Error in TQvDemux.") + operation + " - " + field + " call...");
}

// Logged from the catch-all handlers, which keep every exception inside the binding.
void LogTrap(const char* operation)
{
    LogDebugMessage(std::string("Error in TQvDemux.") + operation + " call...\r\n");
}

} // namespace

// Only stores the two names; nothing is loaded until LoadQVDemuxLibrary.
TQvDemux::TQvDemux(const std::string& QVDemuxLibraryName, const std::string& CVDemuxLibraryName)
    : FQVDemuxLibraryName(QVDemuxLibraryName), FCVDemuxLibraryName(CVDemuxLibraryName)
{
}

TQvDemux::~TQvDemux()
{
    Destroy();
}

// The file is closed first because UnloadFile calls into the library, which must still be mapped;
// both steps log and go on, so the library is released even when closing the file fails.
void TQvDemux::Destroy()
{
    try {
        if (!UnloadFile())
            LogDebugMessage("Error in TQvDemux.Destroy - UnloadFile call...\r\n");
        if (!UnloadQVDemuxLibrary())
            LogDebugMessage("Error in TQvDemux.Destroy - UnloadQVDemuxLibrary call...\r\n");
    } catch (...) {
        LogTrap("Destroy");
    }
}

// Nulling the pointers makes every later call fail with a log line instead of jumping into
// unloaded code.
void TQvDemux::ForgetFunctions()
{
    FLoadFileFunc = nullptr;
    FUnloadFileFunc = nullptr;
    FGetStreamsCountFunc = nullptr;
    FGetStreamMediaTypeFunc = nullptr;
    FDemuxStreamToFileFunc = nullptr;
    FDemuxStreamCallBackFunc = nullptr;
    FAbortDemuxFunc = nullptr;
}

bool TQvDemux::LoadQVDemuxLibrary(const std::string& LibraryPath)
{
    try {
        // A second load is refused rather than replacing the handle; call UnloadQVDemuxLibrary
        // first.
        if (FHandle) {
            LogDebugMessage("Error in TQvDemux.LoadQVDemuxLibrary - library already loaded.\r\n");
            return false;
        }
        // A trailing slash is added only when missing, so both "/opt/lib" and "/opt/lib/" yield
        // "/opt/lib/libqv_demux_mp2.so".
        std::string folder = LibraryPath.empty() ? LibraryFolder() : LibraryPath;
        if (folder.back() != '/')
            folder += '/';
        // A kind whose library or companion is absent is simply unavailable.
        if (!FileExists(folder + FQVDemuxLibraryName)
            || (!FCVDemuxLibraryName.empty() && !FileExists(folder + FCVDemuxLibraryName)))
            return false;
        auto library = std::make_unique<DynamicLibrary>();
        // Only the main library is loaded; the companion is merely required to exist in the same
        // folder.
        if (!library->Load(folder + FQVDemuxLibraryName)) {
            LogDebugMessage("Error in TQvDemux.LoadQVDemuxLibrary - error calling LoadLib().\r\n");
            return false;
        }
        // The handle is kept from here even if a lookup below fails; UnloadQVDemuxLibrary releases
        // it and clears whatever pointers were filled.
        FHandle = std::move(library);

        struct TEntry {
            const char* Export;
            const char* Field;
            void** Slot;
        };
        // Each entry pairs an export with the address of its pointer member, so one loop fills all
        // seven and names the missing one in the log.
        const TEntry entries[] = {
            {"LoadFile", "FLoadFileFunc", reinterpret_cast<void**>(&FLoadFileFunc)},
            {"UnloadFile", "FUnloadFileFunc", reinterpret_cast<void**>(&FUnloadFileFunc)},
            {"GetStreamsCount", "FGetStreamsCountFunc", reinterpret_cast<void**>(&FGetStreamsCountFunc)},
            {"GetStreamMediaType", "FGetStreamMediaTypeFunc", reinterpret_cast<void**>(&FGetStreamMediaTypeFunc)},
            {"DemuxStreamToFile", "FDemuxStreamToFileFunc", reinterpret_cast<void**>(&FDemuxStreamToFileFunc)},
            {"DemuxStreamCallBack", "FDemuxStreamCallBackFunc",
             reinterpret_cast<void**>(&FDemuxStreamCallBackFunc)},
            {"AbortDemux", "FAbortDemuxFunc", reinterpret_cast<void**>(&FAbortDemuxFunc)},
        };
        for (const auto& e : entries) {
            *e.Slot = FHandle->Symbol(e.Export);
            // The first missing export ends the load with false; the pointers already filled
            // before it stay set.
            if (!*e.Slot) {
                LogDebugMessage(std::string("Error in TQvDemux.LoadQVDemuxLibrary - ") + e.Field + " call...\r\n");
                return false;
            }
        }
        return true;
    } catch (...) {
        LogTrap("LoadQVDemuxLibrary");
        return false;
    }
}

bool TQvDemux::UnloadQVDemuxLibrary()
{
    try {
        // Pointers are cleared before the handle is dropped, so none of them outlives the code it
        // points into.
        ForgetFunctions();
        FHandle.reset();
        return true;
    } catch (...) {
        LogTrap("UnloadQVDemuxLibrary");
        return false;
    }
}

bool TQvDemux::LoadFile(const std::string& FileName)
{
    try {
        if (!FLoadFileFunc) {
            LogMissing("LoadFile", "FLoadFileFunc");
            return false;
        }
        // A nonzero result gives false without a log line, unlike the other query methods.
        return FLoadFileFunc(FileName.c_str()) == 0;
    } catch (...) {
        LogTrap("LoadFile");
        return false;
    }
}

bool TQvDemux::UnloadFile()
{
    try {
        // With no export bound there is no file to close, so this succeeds; Destroy can therefore
        // run on a binding that never loaded.
        if (!FUnloadFileFunc)
            return true;
        if (FUnloadFileFunc() == 0)
            return true;
        LogCallFailed("UnloadFile", "FUnloadFileFunc");
        return false;
    } catch (...) {
        LogTrap("UnloadFile");
        return false;
    }
}

bool TQvDemux::GetStreamsCount(int32_t& Count)
{
    try {
        if (!FGetStreamsCountFunc) {
            LogMissing("GetStreamsCount", "FGetStreamsCountFunc");
            return false;
        }
        if (FGetStreamsCountFunc(&Count) == 0)
            return true;
        LogCallFailed("GetStreamsCount", "FGetStreamsCountFunc");
        return false;
    } catch (...) {
        LogTrap("GetStreamsCount");
        return false;
    }
}

bool TQvDemux::GetStreamMediaType(int32_t nIndex, int32_t& pProgramID, int32_t& pStreamMediaType,
                                  int32_t& pStreamID)
{
    try {
        if (!FGetStreamMediaTypeFunc) {
            LogMissing("GetStreamMediaType", "FGetStreamMediaTypeFunc");
            return false;
        }
        // The export takes the stream ID before the media type, the reverse of this method's
        // parameters, so the arguments are swapped here.
        if (FGetStreamMediaTypeFunc(nIndex, &pProgramID, &pStreamID, &pStreamMediaType) == 0)
            return true;
        LogCallFailed("GetStreamMediaType", "FGetStreamMediaTypeFunc");
        return false;
    } catch (...) {
        LogTrap("GetStreamMediaType");
        return false;
    }
}

bool TQvDemux::DemuxStreamToFile(int32_t nIndex, const std::string& FileName)
{
    try {
        if (!FDemuxStreamToFileFunc) {
            LogMissing("DemuxStreamToFile", "FDemuxStreamToFileFunc");
            return false;
        }
        if (FDemuxStreamToFileFunc(nIndex, FileName.c_str()) == 0)
            return true;
        LogCallFailed("DemuxStreamToFile", "FDemuxStreamToFileFunc");
        return false;
    } catch (...) {
        LogTrap("DemuxStreamToFile");
        return false;
    }
}

bool TQvDemux::DemuxStreamCallBack(int32_t nIndex, SendDataFunc pfnSendData, void* pSendCallbackOwner)
{
    try {
        if (!FDemuxStreamCallBackFunc) {
            LogMissing("DemuxStreamCallBack", "FDemuxStreamCallBackFunc");
            return false;
        }
        // The delivery happens inside this call; the owner pointer goes to the library beside the
        // callback so a static callback can find its object again.
        if (FDemuxStreamCallBackFunc(nIndex, pfnSendData, pSendCallbackOwner) == 0)
            return true;
        LogCallFailed("DemuxStreamCallBack", "FDemuxStreamCallBackFunc");
        return false;
    } catch (...) {
        LogTrap("DemuxStreamCallBack");
        return false;
    }
}

bool TQvDemux::AbortDemux(int32_t nTimeOutMS)
{
    try {
        if (!FAbortDemuxFunc) {
            LogMissing("AbortDemux", "FAbortDemuxFunc");
            return false;
        }
        // The timeout goes to the library unchanged; a nonzero result gives false without a log
        // line.
        return FAbortDemuxFunc(nTimeOutMS) == 0;
    } catch (...) {
        LogTrap("AbortDemux");
        return false;
    }
}

bool CheckMPEG2Libraries(const std::string& LibraryPath)
{
    try {
        // A throwaway binding for the MPEG-2 kind, loaded only to see whether it can be.
        auto demux = std::make_unique<TQvDemux>(QvDemuxMPEG2Library.QVDemuxLibraryName,
                                                QvDemuxMPEG2Library.CVDemuxLibraryName);
        if (demux->LoadQVDemuxLibrary(LibraryPath)) {
            if (!demux->UnloadQVDemuxLibrary())
                LogDebugMessage("vld: Error in CheckMPEG2Libraries - cannot unload QVDemux library.");
            // Success of the load alone decides the result; a failed unload is only logged.
            return true;
        }
        // The binding is destroyed before the message is logged.
        demux.reset();
        LogDebugMessage("vld: Error in CheckMPEG2Libraries - cannot load QVDemux library.");
        return false;
    } catch (...) {
        LogDebugMessage("vld: Error in CheckMPEG2Libraries call...");
        return false;
    }
}

bool GetFirstESMediaType(const std::string& FileName, int32_t& MediaType, const std::string& LibraryPath)
{
    try {
        // A local binding, so the file and library are released by its destructor on every return
        // path.
        TQvDemux demux(QvDemuxMPEG2Library.QVDemuxLibraryName, QvDemuxMPEG2Library.CVDemuxLibraryName);
        if (!demux.LoadQVDemuxLibrary(LibraryPath))
            LogDebugMessage("vld: Error in GetFirstESMediaType - cannot load QVDemux library.");
        // Each failing step is only logged and the next one still runs.
        if (!demux.LoadFile(FileName))
            LogDebugMessage("vld: Error in GetFirstESMediaType - cannot load file calling QVDemux.LoadFile.");
        int32_t count = 0;
        if (!demux.GetStreamsCount(count) || count <= 0)
            LogDebugMessage("vld: Error in GetFirstESMediaType - no streams found with QVDemux.GetStreamsCount.");
        int32_t programID = 0;
        int32_t streamID = 0;
        if (!demux.GetStreamMediaType(0, programID, MediaType, streamID))
            LogDebugMessage(
                "vld: Error in GetFirstESMediaType - cannot get stream media type with QVDemux.GetStreamMediaType.");
        // The answer rests on the count alone, so MediaType is meaningful only when the type query
        // above succeeded.
        return count == 1;
    } catch (...) {
        LogDebugMessage("vld: Error in GetFirstESMediaType call...");
        return false;
    }
}
