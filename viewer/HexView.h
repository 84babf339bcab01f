#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "ComBase.h"

class QPlainTextEdit;
class QColor;
class QScrollBar;
class QTextCharFormat;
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
    // Marks the bytes of one field inside the marked range, from a file bit on; bytes it uses only
    // in part are shown as such. A field outside the lines shown is scrolled into view.
    void SetFieldSelection(int64_t BitOffset, int64_t BitLength);
    void ClearFieldSelection() { SetFieldSelection(-1, 0); }
    HRESULT Done() { return S_OK; }

    int64_t LastRefreshOffset() const { return FLastRefreshOffset; }
    int LinesShown() const;

    // One dump line: offset, hex part padded to 50 characters, character part.
    static QString FormatLine(int64_t Offset, const uint8_t* Data, int Count);
    // The character a byte stands for in the character part ("." for the unprintable).
    static QChar ByteCharacter(uint8_t Byte);

    // The bytes a field of bits covers; a first or last byte it shares with other fields is partial.
    struct TFieldBytes {
        int64_t First = 0;
        int64_t Last = -1;
        bool FirstPartial = false;
        bool LastPartial = false;
    };
    static TFieldBytes FieldBytes(int64_t BitOffset, int64_t BitLength);
    // Backgrounds of a field's bytes: whole, and used only in part.
    static const QColor& FieldColor();
    static const QColor& PartialFieldColor();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Refresh(int64_t Offset, bool FromScrollBar);
    void MarkSelection(int64_t FirstLineOffset, int LineCount);
    void MarkBytes(int64_t FirstLineOffset, int LineCount, int64_t Start, int64_t End, const QTextCharFormat& Format);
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
    int64_t FFieldBitOffset = -1;
    int64_t FFieldBitLength = 0;
    bool FScrolling = false;
};
