/*
 * Opens the selected frame in the hex editor over a writable stream and, if the edit is accepted
 * and the user agrees, reloads the file. The frame's offset and size come from the list cache. A
 * reload goes through UnloadFile and LoadFile, with the same prompt an ordinary opening gives.
 */
#include "FramescopeForm.h"

#include "BusyCursor.h"
#include "FrameListModel.h"
#include "HexEditForm.h"
#include "LogDebugMessage.h"
#include "SharedReadWriteStream.h"

void TFramescopeForm::HexEdit1Click()
{
    try {
        SharedReadWriteStream stream;
        // The writable open is tried first, so a file locked by another program is reported before
        // the other checks.
        if (!FFileName.empty() && !stream.Open(FFileName)) {
            Message(QMessageBox::Warning, QStringLiteral("File is locked for writing by another application."));
            return;
        }
        if (FFileName.empty()) {
            Message(QMessageBox::Critical, QStringLiteral("There is no file loaded."));
            return;
        }
        TAACFramePosition frame;
        if (!SelectedRowFrame(frame)) {
            Message(QMessageBox::Critical, QStringLiteral("There is no frame selected."));
            return;
        }
        const int64_t offset = frame.Offset;
        const int64_t length = frame.Size;
        const QString caption = QStringLiteral(" [AAC Frame @ ") + TFrameListModel::FormatOffset(offset) + QLatin1Char(']');
        // The editor is given the frame's length and offset; its result decides whether the reload
        // question is asked at all.
        if (EditFile(&stream, caption, true, length, offset, this)
            && Message(QMessageBox::Question, QStringLiteral("Do you want to reload the file with the new changes?"),
                       QMessageBox::Yes | QMessageBox::No)
                   == QMessageBox::Yes) {
            TBusyCursor busy;
            // The name is copied because UnloadFile clears FFileName.
            const std::string name = FFileName;
            UnloadFile();
            // A patched header may fail the format tests: ask, as any opening does, rather than
            // leave the window empty without a word.
            if (!LoadFile(name, false)
                && Message(QMessageBox::Warning, QStringLiteral("This is not a valid AAC audio stream.\r\nDo you want to open it anyway?"),
                           QMessageBox::Yes | QMessageBox::No)
                       == QMessageBox::Yes)
                LoadFile(name, true);
        }
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.HexEditSelectedFrame1Click call...");
    }
}
