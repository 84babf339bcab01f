/*
 * Creates a demultiplexer from the library folder, loads the container, checks that it has at
 * least one stream, then runs the stream window modally and copies its results into the output
 * parameters. Each failure before the window is logged and returns false. Exceptions from any step
 * are caught here, so callers see only the boolean.
 */
#include "LoadFileForDemux.h"

#include <memory>

#include "FileUtils.h"
#include "LogDebugMessage.h"
#include "QVDemuxEx.h"
#include "QvDemuxStreamForm.h"

bool LoadFileForDemux(const std::string& FileName, int32_t QuovaMediaType, std::string& FileNameOut, bool& Canceled,
                      std::string& SaveFolder, bool& Partial, QWidget* Parent, const std::string& LibraryFolder)
{
    // Reset first, so every false return leaves Canceled and Partial false whatever the caller
    // passed in.
    Canceled = false;
    Partial = false;
    std::unique_ptr<TQVDemuxEx> demux;
    try {
        demux = std::make_unique<TQVDemuxEx>(LibraryFolder);
    } catch (...) {
        LogDebugMessage("vld: Error in LoadFileForDemux - cannot create demux object.");
        return false;
    }
    try {
        if (!demux->LoadFile(FileName)) {
            LogDebugMessage("vld: Error in LoadFileForDemux - cannot load file calling Demux.LoadFile.");
            return false;
        }
        int32_t count = 0;
        if (!demux->GetStreamsCount(count) || count <= 0) {
            LogDebugMessage("vld: Error in LoadFileForDemux - no streams found with Demux.GetStreamsCount.");
            return false;
        }
        // demux is declared outside this try block, so it is destroyed after the window that
        // borrows it.
        TQvDemuxStreamForm form(demux.get(), FileName, QuovaMediaType, SaveFolder, Parent);
        if (form.exec() == QDialog::Accepted) {
            FileNameOut = form.FileNameOut();
            // SaveFolder changes only on OK, so the next call opens the window in the folder last
            // written to.
            SaveFolder = ExtractFilePath(FileNameOut);
            Partial = form.Partial();
        } else {
            Canceled = true;
        }
        return true;
    } catch (...) {
        LogDebugMessage("vld: Error in LoadFileForDemux call...");
        return false;
    }
}
