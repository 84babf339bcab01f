#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "ComBase.h"

class QPlainTextEdit;
class QScrollBar;
class SharedReadStream;

// A paged hex dump of a file in a read-only text box with its own scroll bar: as many 16-byte
// lines as fit, starting at the line of a given offset, with one byte range marked.
class THexView : public QObject {
    Q_OBJECT
public:
    static constexpr int LineHeight = 16;
    static constexpr int MaxLines = 640;
    static constexpr int ScrollRange = 100000;

    THexView();
    ~THexView() override;

    HRESULT Init(QPlainTextEdit* RichEdit, QScrollBar* ScrollBar);
    HRESULT OpenFile(const std::string& FileName);
    HRESULT CloseFile();
    // A negative Offset redraws the place shown now.
    void RefreshFileData(int64_t Offset);
    void SetSelection(int64_t StartOffset, int64_t Length);
    void ClearSelection();
    HRESULT Done() { return S_OK; }

    int64_t LastRefreshOffset() const { return FLastRefreshOffset; }
    int LinesShown() const;

    // One dump line: offset, hex part padded to 50 characters, character part.
    static QString FormatLine(int64_t Offset, const uint8_t* Data, int Count);
    // The character a byte stands for in the character part ("." for the unprintable).
    static QChar ByteCharacter(uint8_t Byte);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Refresh(int64_t Offset, bool FromScrollBar);
    void MarkSelection(int64_t FirstLineOffset, int LineCount);
    void FRichEditKeyDown(int Key, Qt::KeyboardModifiers Modifiers);
    void CustomScrollEvent(int Action);
    void GoOneLineUp(bool Up);
    void GoOnePageUp(bool Up);
    void GoHome();
    void ShowFromScrollBar(int64_t Offset);
    int64_t FileSize() const;
    int PageBytes() const;

    QPlainTextEdit* FRichEdit = nullptr;
    QScrollBar* FScrollBar = nullptr;
    std::unique_ptr<SharedReadStream> FFileStream;
    int64_t FLastRefreshOffset = -1;
    int64_t FSelectionStartOffset = 0;
    int64_t FSelectionLength = 0;
    bool FScrolling = false;
};
