/*
 * Shows a read-only hex dump of a file in a plain text edit, one 16-byte line per text line with
 * offset, hex and characters. Only the lines that fit are read and drawn from the current offset.
 * Keys and a separate scroll bar both end in Refresh, which reads those lines, rewrites the text,
 * marks the byte selection and the bit field, and moves the bar. FLastRefreshOffset is the shared
 * position, and passing -1 redraws at it. FScrolling stops moves the code makes on the bar from
 * being handled as user scrolling.
 */
#include "HexView.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <vector>

#include "LogDebugMessage.h"
#include "SharedReadStream.h"

namespace {

// FormatLine writes "0x", 16 hex digits and 3 spaces, so the hex bytes start at character 21.
constexpr int HexColumn = 21;
// Sixteen "XX " groups take 48 characters, padded to 50.
constexpr int HexWidth = 50;
// The character column starts at 21 + 50 = 71.
constexpr int CharColumn = 71;

} // namespace

THexView::THexView() = default;

THexView::~THexView()
{
    try {
        if (FRichEdit)
            FRichEdit->removeEventFilter(this);
        FFileStream.reset();
    } catch (...) {
        LogDebugMessage("tsv: Error in THexView.Destroy call...");
    }
}

HRESULT THexView::Init(QPlainTextEdit* RichEdit, QScrollBar* ScrollBar)
{
    try {
        FRichEdit = RichEdit;
        FScrollBar = ScrollBar;
        // The filter receives resizes, to redraw as many lines as fit, and navigation keys, which
        // move the offset instead of the text cursor.
        FRichEdit->installEventFilter(this);
        connect(FScrollBar, &QScrollBar::actionTriggered, this, &THexView::CustomScrollEvent);
        QFont font(QStringLiteral("Courier New"));
        font.setStyleHint(QFont::TypeWriter);
        font.setPointSize(10);
        FRichEdit->setFont(font);
        // The bar's value is a fraction of the file scaled to ScrollRange, not a line number.
        // Every action is mapped to an offset move in CustomScrollEvent.
        FScrollBar->setPageStep(1);
        FScrollBar->setRange(0, ScrollRange);
        FScrollBar->setValue(0);
        return S_OK;
    } catch (...) {
        LogDebugMessage("tsv: Error in THexView.Init call...");
        return E_FAIL;
    }
}

HRESULT THexView::OpenFile(const std::string& FileName)
{
    try {
        CloseFile();
        auto stream = std::make_unique<SharedReadStream>();
        if (stream->Open(FileName)) {
            FFileStream = std::move(stream);
            // Reset so Refresh(0) is not skipped as a repeat of the previous file's offset.
            FLastRefreshOffset = -1;
            RefreshFileData(0);
        }
        return S_OK;
    } catch (...) {
        LogDebugMessage("tsv: Error in THexView.OpenFile call...");
        return E_FAIL;
    }
}

HRESULT THexView::CloseFile()
{
    try {
        FFileStream.reset();
        if (FRichEdit)
            FRichEdit->clear();
        return S_OK;
    } catch (...) {
        LogDebugMessage("tsv: Error in THexView.CloseFile call...");
        return E_FAIL;
    }
}

void THexView::RefreshFileData(int64_t Offset)
{
    // Refresh skips a request for the offset already shown, so only -1 forces a redraw in place.
    Refresh(Offset, false);
}

void THexView::SetSelection(int64_t StartOffset, int64_t Length)
{
    FSelectionStartOffset = StartOffset;
    FSelectionLength = Length;
    RefreshFileData(-1);
}

void THexView::ClearSelection()
{
    // A length of 0 turns the byte marking off.
    SetSelection(0, 0);
}

THexView::TFieldBytes THexView::FieldBytes(int64_t BitOffset, int64_t BitLength)
{
    TFieldBytes bytes;
    if (BitOffset < 0 || BitLength <= 0)
        return bytes;
    const int64_t end = BitOffset + BitLength; // one past the last bit
    // Example: bit 12, length 8 ends at bit 20, covering bytes 1 to 2, both partial. Bit 16,
    // length 4 stays in byte 2, and both flags are set because that byte is only partly used.
    bytes.First = BitOffset / 8;
    bytes.Last = (end - 1) / 8;
    bytes.FirstPartial = BitOffset % 8 != 0 || (bytes.First == bytes.Last && end % 8 != 0);
    bytes.LastPartial = end % 8 != 0 || (bytes.First == bytes.Last && BitOffset % 8 != 0);
    return bytes;
}

void THexView::SetFieldSelection(int64_t BitOffset, int64_t BitLength)
{
    // A non-positive length clears the field, and FieldBytes then returns its default for the -1
    // offset.
    FFieldBitOffset = BitLength > 0 ? BitOffset : -1;
    FFieldBitLength = BitLength > 0 ? BitLength : 0;
    const TFieldBytes bytes = FieldBytes(FFieldBitOffset, FFieldBitLength);
    // The shown range starts at the line holding FLastRefreshOffset. Example: 0x105 with 10 lines
    // covers 0x100 to 0x19F.
    const int64_t shownFirst = FLastRefreshOffset / 16 * 16;
    const int64_t shownEnd = shownFirst + 16 * int64_t(LinesShown());
    // Scrolls to the field only when its first byte is off screen and something has been shown;
    // otherwise it redraws in place so the marking changes.
    if (bytes.Last >= bytes.First && FLastRefreshOffset >= 0 && (bytes.First < shownFirst || bytes.First >= shownEnd))
        RefreshFileData(bytes.First);
    else
        RefreshFileData(-1);
}

int THexView::LinesShown() const
{
    const int height = FRichEdit ? FRichEdit->viewport()->height() : 0;
    // One line fewer than the viewport holds, never below 1 or above MaxLines.
    return std::clamp(height / LineHeight - 1, 1, MaxLines);
}

int64_t THexView::FileSize() const
{
    return FFileStream ? FFileStream->Size() : -1;
}

void THexView::Refresh(int64_t Offset, bool FromScrollBar)
{
    try {
        if (!FFileStream || !FRichEdit)
            return;
        const int64_t size = FileSize();
        // Offsets past the end are ignored, as is a request equal to the last one.
        if (Offset >= size || Offset == FLastRefreshOffset)
            return;
        // -1 means the last shown offset; if nothing was shown yet there is nothing to redraw.
        if (Offset < 0)
            Offset = FLastRefreshOffset;
        if (Offset < 0)
            return;

        const int lines = LinesShown();
        const int64_t first = Offset / 16 * 16;
        std::vector<uint8_t> buffer(std::size_t(lines) * 16, 0);
        // Near the end of the file fewer bytes come back, so fewer lines are made and the last may
        // be short.
        const int64_t read = std::max<int64_t>(0, FFileStream->ReadAt(first, buffer.data(), buffer.size()));

        QStringList text;
        for (int64_t p = 0; p < read; p += 16)
            text << FormatLine(first + p, buffer.data() + p, int(std::min<int64_t>(16, read - p)));

        // Updates are off while the text is replaced and marked, so the view repaints once.
        FRichEdit->setUpdatesEnabled(false);
        FRichEdit->setPlainText(text.join(QLatin1Char('\n')));
        MarkSelection(first, int(text.size()));
        FRichEdit->setUpdatesEnabled(true);

        // The requested offset is stored, not its line start, and the next scroll steps from it.
        FLastRefreshOffset = Offset;
        if (!FromScrollBar && FScrollBar && size > 0) {
            FScrolling = true;
            // The bar follows keyboard and selection moves; moves that came from the bar leave it
            // alone.
            FScrollBar->setValue(int(FLastRefreshOffset * ScrollRange / size));
            FScrolling = false;
        }
    } catch (...) {
        FScrolling = false;
        LogDebugMessage("tsv: Error in THexView.RefreshFileData call...");
    }
}

void THexView::MarkSelection(int64_t FirstLineOffset, int LineCount)
{
    QTextCharFormat marked;
    marked.setForeground(QColor(Qt::blue));
    marked.setFontWeight(QFont::Bold);
    marked.setBackground(QColor(255, 255, 160));
    if (FSelectionLength > 0)
        MarkBytes(FirstLineOffset, LineCount, FSelectionStartOffset, FSelectionStartOffset + FSelectionLength, marked);

    const TFieldBytes field = FieldBytes(FFieldBitOffset, FFieldBitLength);
    if (field.Last < field.First)
        return;
    QTextCharFormat whole;
    whole.setForeground(QColor(Qt::black));
    whole.setFontWeight(QFont::Bold);
    whole.setBackground(FieldColor());
    // Partial end bytes get a lighter colour and underline, applied after the whole-field format
    // so they override it.
    QTextCharFormat partial = whole;
    partial.setBackground(PartialFieldColor());
    partial.setFontUnderline(true);
    MarkBytes(FirstLineOffset, LineCount, field.First, field.Last + 1, whole);
    if (field.FirstPartial)
        MarkBytes(FirstLineOffset, LineCount, field.First, field.First + 1, partial);
    if (field.LastPartial)
        MarkBytes(FirstLineOffset, LineCount, field.Last, field.Last + 1, partial);
}

const QColor& THexView::FieldColor()
{
    static const QColor color(255, 170, 80);
    return color;
}

const QColor& THexView::PartialFieldColor()
{
    static const QColor color(255, 222, 185);
    return color;
}

void THexView::MarkBytes(int64_t FirstLineOffset, int LineCount, int64_t Start, int64_t End,
                         const QTextCharFormat& Format)
{
    QTextDocument* document = FRichEdit->document();
    QTextCursor cursor(document);
    for (int line = 0; line < LineCount; ++line) {
        const int64_t lineStart = FirstLineOffset + int64_t(line) * 16;
        const QTextBlock block = document->findBlockByNumber(line);
        // The character part holds one character per byte, so its length bounds the line's bytes
        // and clips a short last line.
        const int64_t lineEnd = lineStart + std::min<int64_t>(16, (block.length() - 1 - CharColumn));
        if (End <= lineStart || Start >= lineEnd)
            continue;
        const int b = int(std::max<int64_t>(Start, lineStart) - lineStart);
        const int e = int(std::min<int64_t>(End, lineEnd) - lineStart);
        const int count = e - b;
        const int base = block.position();
        // The hex range covers 3 * count - 1 characters, ending before the last byte's trailing
        // space. Example: bytes 3 and 4 of a line mark characters 30 to 34.
        cursor.setPosition(base + HexColumn + 3 * b);
        cursor.setPosition(base + HexColumn + 3 * b + 3 * count - 1, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(Format);
        cursor.setPosition(base + CharColumn + b);
        cursor.setPosition(base + CharColumn + b + count, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(Format);
    }
}

QString THexView::FormatLine(int64_t Offset, const uint8_t* Data, int Count)
{
    QString line = QStringLiteral("0x%1   ").arg(qulonglong(Offset), 16, 16, QLatin1Char('0'));
    // Only the digits are upper-cased; the "0x" prefix stays lower case.
    line = QLatin1String("0x") + line.mid(2).toUpper();
    QString hex;
    QString chars;
    for (int i = 0; i < Count; ++i) {
        hex += QStringLiteral("%1 ").arg(uint(Data[i]), 2, 16, QLatin1Char('0')).toUpper();
        chars += ByteCharacter(Data[i]);
    }
    // Padding the hex part keeps the characters at column 71 on a short last line.
    return line + hex.leftJustified(HexWidth, QLatin1Char(' ')) + chars;
}

QChar THexView::ByteCharacter(uint8_t Byte)
{
    // Single bytes are shown in Latin-1, the one-byte page that keeps one character per byte.
    const bool shownAsItself = (Byte >= 0x20 && Byte <= 0x7E) || (Byte >= 0xA0 && Byte != 0xAD);
    // Bytes 0x00 to 0x1F, 0x7F to 0x9F and 0xAD show as a dot.
    return shownAsItself ? QChar(Byte) : QLatin1Char('.');
}

int THexView::PageBytes() const
{
    const int height = FRichEdit ? FRichEdit->viewport()->height() : 0;
    // Counts every whole line that fits, one more than LinesShown unless that is clamped.
    return 16 * (height / LineHeight);
}

bool THexView::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FRichEdit && Event->type() == QEvent::Resize && FFileStream) {
        // As many lines as now fit, from the same place.
        QTimer::singleShot(0, this, [this] { RefreshFileData(-1); });
    }
    if (Watched == FRichEdit && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        switch (key->key()) {
        // These keys are consumed so the text edit never moves its own cursor; every other key
        // passes through.
        case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
        case Qt::Key_Home: case Qt::Key_End:
            FRichEditKeyDown(key->key(), key->modifiers());
            return true;
        default: break;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

void THexView::FRichEditKeyDown(int Key, Qt::KeyboardModifiers Modifiers)
{
    try {
        // With Shift held the key is still consumed, so nothing moves.
        if ((Modifiers & Qt::ShiftModifier) || !FFileStream)
            return;
        const int64_t size = FileSize();
        const int64_t last = std::max<int64_t>(0, size - 1);
        // Before the first refresh the offset counts as 0.
        const int64_t shown = std::max<int64_t>(0, FLastRefreshOffset);
        switch (Key) {
        case Qt::Key_Up: RefreshFileData(std::max<int64_t>(0, shown - 16)); break;
        // Moves are clamped to the file, from 0 to the last byte.
        case Qt::Key_Down: RefreshFileData(std::min<int64_t>(last, shown + 16)); break;
        case Qt::Key_PageUp: RefreshFileData(std::max<int64_t>(0, shown - PageBytes())); break;
        case Qt::Key_PageDown: RefreshFileData(std::min<int64_t>(last, shown + PageBytes())); break;
        case Qt::Key_Home: RefreshFileData(0); break;
        case Qt::Key_End: RefreshFileData(last); break;
        default: break;
        }
    } catch (...) {
        LogDebugMessage("tsv: Error in THexView.FRichEditKeyDown call...");
    }
}

void THexView::CustomScrollEvent(int Action)
{
    try {
        if (!FFileStream || FScrolling)
            return;
        switch (Action) {
        case QAbstractSlider::SliderSingleStepSub: GoOneLineUp(true); break;
        case QAbstractSlider::SliderSingleStepAdd: GoOneLineUp(false); break;
        case QAbstractSlider::SliderPageStepSub: GoOnePageUp(true); break;
        case QAbstractSlider::SliderPageStepAdd: GoOnePageUp(false); break;
        case QAbstractSlider::SliderToMinimum: GoHome(); break;
        case QAbstractSlider::SliderMove: {
            const int64_t size = FileSize();
            if (size <= 0)
                break;
            const int position = FScrollBar->sliderPosition();
            FScrolling = true;
            // The slider position is scaled back to a byte offset and held to the last byte. true
            // keeps Refresh from setting the bar it came from.
            Refresh(std::min<int64_t>(size * position / ScrollRange, size - 1), true);
            FScrolling = false;
            FRichEdit->setFocus();
            break;
        }
        default: break;
        }
    } catch (...) {
        FScrolling = false;
        LogDebugMessage("tsv: Error in THexView.CustomScrollEvent call...");
    }
}

void THexView::ShowFromScrollBar(int64_t Offset)
{
    const int64_t size = FileSize();
    Refresh(Offset, true);
    if (size > 0) {
        FScrolling = true;
        // The action is applied to the bar after this handler; set the place it lands on.
        FScrollBar->setSliderPosition(int(Offset * ScrollRange / size));
        FScrolling = false;
    }
    FRichEdit->setFocus();
}

void THexView::GoOneLineUp(bool Up)
{
    try {
        const int64_t shown = std::max<int64_t>(0, FLastRefreshOffset);
        const int64_t last = std::max<int64_t>(0, FileSize() - 1);
        // Up steps back one line, stopping at 0; down steps forward, stopping at the last byte.
        ShowFromScrollBar(Up ? std::max<int64_t>(0, shown - 16) : std::min<int64_t>(last, shown + 16));
    } catch (...) {
        LogDebugMessage("tsv: Error in THexView.GoOneLineUp call...");
    }
}

void THexView::GoOnePageUp(bool Up)
{
    try {
        const int64_t shown = std::max<int64_t>(0, FLastRefreshOffset);
        const int64_t last = std::max<int64_t>(0, FileSize() - 1);
        ShowFromScrollBar(Up ? std::max<int64_t>(0, shown - PageBytes()) : std::min<int64_t>(last, shown + PageBytes()));
    } catch (...) {
        LogDebugMessage("tsv: Error in THexView.GoOnePageUp call...");
    }
}

void THexView::GoHome()
{
    try {
        ShowFromScrollBar(0);
    } catch (...) {
        LogDebugMessage("tsv: Error in THexView.GoHome call...");
    }
}
