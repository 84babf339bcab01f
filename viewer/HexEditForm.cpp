/*
 * Lets the user overwrite one frame's bytes in a file through a modal grid, then write the changed
 * bytes back in place. Setup records the stream, range and rights. The first show reads the bytes
 * into FBuffer once and fills the grid. Each finished cell edit goes through SetCellText, which
 * normalizes the text and keeps FChangedCells listing only cells whose value differs from FBuffer.
 * Save Changes writes that list in runs of adjacent bytes. FFilling is raised whenever the code
 * itself sets items, so the grid's change signals are ignored meanwhile.
 */
#include "HexEditForm.h"

#include <algorithm>

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "BusyCursor.h"
#include "FrameListModel.h"
#include "HexCellDelegate.h"
#include "HexView.h"
#include "LogDebugMessage.h"
#include "SharedReadWriteStream.h"

namespace {

// A frame is at most 8191 bytes; anything far beyond that is not a frame to edit cell by cell.
constexpr int64_t MaxEditSize = 1 << 20;

// Only upper-case letters count, so text must be upper-cased first, as NormalizeCellText does.
bool IsHexDigit(QChar C)
{
    return (C >= QLatin1Char('0') && C <= QLatin1Char('9')) || (C >= QLatin1Char('A') && C <= QLatin1Char('F'));
}

} // namespace

THexEditForm::THexEditForm(QWidget* Parent) : QDialog(Parent)
{
    resize(740, 420);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    StringGrid1 = new QTableWidget(this);
    StringGrid1->setFont(fixed);
    StringGrid1->horizontalHeader()->setFont(fixed);
    StringGrid1->setColumnCount(ColumnCount);
    QStringList header;
    // Column 0 holds the row's file offset and column 17 its characters; both get blank labels,
    // while columns 1 to 16 are labelled 00 to 0F.
    header << QString();
    for (int c = 0; c < 16; ++c)
        header << QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    header << QString();
    StringGrid1->setHorizontalHeaderLabels(header);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setTabKeyNavigation(false);
    StringGrid1->setWordWrap(false);
    StringGrid1->setCornerButtonEnabled(false);
    // Typing starts an edit at once, but only on items whose flags FormShow made editable, so
    // offset, padding and read-only cells never open an editor.
    StringGrid1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                                 | QAbstractItemView::EditKeyPressed);
    FDelegate = new THexCellDelegate(StringGrid1);
    // Enter inside an open editor is caught by the delegate, which commits first and then moves;
    // eventFilter below handles Enter when no editor is open.
    FDelegate->OnEnter = [this] { MoveToNextCell(); };
    StringGrid1->setItemDelegate(FDelegate);
    StringGrid1->installEventFilter(this);
    // cellChanged also fires when code calls setText on an item, which is why CellChanged checks
    // FFilling.
    connect(StringGrid1, &QTableWidget::cellChanged, this, &THexEditForm::CellChanged);
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, &THexEditForm::CurrentCellChanged);

    bbtnOK = new QPushButton(QStringLiteral("Save Changes"), this);
    bbtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Enter belongs to the grid, where it moves to the next byte.
    for (QPushButton* button : {bbtnOK, bbtnCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(bbtnOK, &QPushButton::clicked, this, &THexEditForm::bbtnOKClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbtnOK);
    buttons->addWidget(bbtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(buttons);
}

THexEditForm::~THexEditForm()
{
    try {
        FBuffer.clear();
        FChangedCells.clear();
    } catch (...) {
        LogDebugMessage("tsv: Error in THexEditForm.FormClose call...");
    }
}

void THexEditForm::Setup(SharedReadWriteStream* Stream, int64_t Offset, int64_t Size,
                         const QString& AdditionalCaption, bool CanModify)
{
    FFileStream = Stream;
    // A negative offset becomes 0, and the size is held to 0..MaxEditSize, so the grid never has
    // more than 65536 rows.
    FOffset = std::max<int64_t>(0, Offset);
    FSize = std::clamp<int64_t>(Size, 0, MaxEditSize);
    FAdditionalCaption = AdditionalCaption;
    FCanModify = CanModify;
    // A read-only form also gets non-editable byte cells in FormShow, so nothing can be changed or
    // saved.
    bbtnOK->setEnabled(CanModify);
}

int THexEditForm::DataRowCount() const
{
    // Rows start at the 16-byte boundary at or before FOffset. Example: FOffset 26, FSize 20 gives
    // (10 + 20 + 15) / 16 = 2 rows, covering file positions 16 to 47.
    return int((FOffset % 16 + FSize + 15) / 16);
}

int64_t THexEditForm::CellFilePosition(int Col, int Row) const
{
    // Example: FOffset 26 gives a base of 16, so Col 11, Row 1 maps to 16 + 0 + 10 = 26, the
    // frame's first byte.
    return FOffset / 16 * 16 + int64_t(Row - 1) * 16 + (Col - 1);
}

int64_t THexEditForm::BufferIndex(int Col, int Row) const
{
    // Column 0, the character column and rows past the grid never map to a byte.
    if (Col < 1 || Col > 16 || Row < 1 || Row > DataRowCount())
        return -1;
    const int64_t index = CellFilePosition(Col, Row) - FOffset;
    // FBuffer holds only what was actually read, so positions before FOffset and past a short read
    // both give -1.
    return index >= 0 && index < int64_t(FBuffer.size()) ? index : -1;
}

// Bytes past the end of the file (a frame cut short) are not cells either: the length never changes.
bool THexEditForm::IsByteCell(int Col, int Row) const
{
    return BufferIndex(Col, Row) >= 0;
}

QString THexEditForm::CellText(int Col, int Row) const
{
    // Qt counts rows from 0, so data row Row sits at Qt row Row - 1; columns match as they are.
    const QTableWidgetItem* item = StringGrid1->item(Row - 1, Col);
    return item ? item->text() : QString();
}

void THexEditForm::CurrentCell(int& Col, int& Row) const
{
    Col = StringGrid1->currentColumn();
    Row = StringGrid1->currentRow() + 1;
    // Qt reports -1 for no current row or column; both are folded into Col 0, Row 0.
    if (Col < 0 || Row < 1)
        Col = Row = 0;
}

void THexEditForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // The grid is filled only on the first show, so hiding and showing again keeps the edits and
    // the change list.
    if (!FShownOnce) {
        FShownOnce = true;
        FormShow();
    }
}

void THexEditForm::FormShow()
{
    try {
        TBusyCursor busy;
        FChangedCells.clear();
        // Set before any item is created so CellChanged and CurrentCellChanged ignore the grid
        // being built.
        FFilling = true;
        const int rows = DataRowCount();
        StringGrid1->setRowCount(rows);
        for (int c = 1; c <= 16; ++c)
            StringGrid1->setColumnWidth(c, DefaultColWidth);
        const QFontMetrics metrics(StringGrid1->font());
        // Wide enough for 18 fixed-width characters plus margin, or OffsetColWidth if that is
        // larger.
        StringGrid1->setColumnWidth(0, std::max(OffsetColWidth, metrics.horizontalAdvance(QString(18, QLatin1Char('0'))) + 12));
        StringGrid1->setColumnWidth(CharColumn, std::max(CharColWidth, metrics.horizontalAdvance(QString(16, QLatin1Char('W'))) + 12));

        // The buffer is sized to the clamped request, then shrunk to the byte count ReadAt
        // returns; a failed read or missing stream leaves it empty and the grid has no byte cells.
        FBuffer.assign(std::size_t(FSize), 0);
        const int64_t read = FFileStream ? FFileStream->ReadAt(FOffset, FBuffer.data(), FBuffer.size()) : -1;
        FBuffer.resize(std::size_t(std::max<int64_t>(0, read)));

        const QBrush fixedBackground = palette().button();
        const QBrush text = palette().text();
        const Qt::ItemFlags byteFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | (FCanModify ? Qt::ItemIsEditable : Qt::NoItemFlags);
        for (int r = 1; r <= rows; ++r) {
            auto* offset = new QTableWidgetItem(TFrameListModel::FormatOffset(CellFilePosition(1, r)));
            offset->setFlags(Qt::NoItemFlags);
            offset->setBackground(fixedBackground);
            offset->setForeground(text);
            StringGrid1->setItem(r - 1, 0, offset);
            for (int c = 1; c <= 16; ++c) {
                const int64_t index = BufferIndex(c, r);
                auto* cell = new QTableWidgetItem;
                cell->setTextAlignment(Qt::AlignCenter);
                if (index >= 0) {
                    cell->setText(QStringLiteral("%1").arg(uint(FBuffer[std::size_t(index)]), 2, 16, QLatin1Char('0')).toUpper());
                    cell->setFlags(byteFlags);
                } else {
                    // Padding before the frame and positions past the bytes read can be neither
                    // selected nor edited.
                    cell->setFlags(Qt::NoItemFlags);
                }
                StringGrid1->setItem(r - 1, c, cell);
            }
            auto* chars = new QTableWidgetItem;
            chars->setFlags(Qt::NoItemFlags);
            chars->setForeground(text);
            StringGrid1->setItem(r - 1, CharColumn, chars);
            UpdateRow(r);
        }
        FFilling = false;
        setWindowTitle(QStringLiteral("Hex Edit") + FAdditionalCaption);
        // The cursor starts on the frame's first byte. Example: FOffset 26 gives column 26 % 16 +
        // 1 = 11 in the first row.
        if (!FBuffer.empty())
            StringGrid1->setCurrentCell(0, int(FOffset % 16) + 1);
        StringGrid1->setFocus();
    } catch (...) {
        // Cleared here too, otherwise every later cell edit would be ignored.
        FFilling = false;
        LogDebugMessage("tsv: Error in THexEditForm.FormShow call...");
    }
}

QString THexEditForm::NormalizeCellText(const QString& Text)
{
    const QString upper = Text.toUpper();
    // Whitespace-only text counts as blank.
    if (upper.trimmed().isEmpty())
        return QStringLiteral("00");
    QString normalized;
    for (int i = 0; i < 2; ++i) {
        // A missing second character is a null QChar, which is not a hex digit, so it becomes 0.
        // Examples: "a" gives "A0", "G5" gives "05", " 7" gives "07".
        const QChar c = i < upper.size() ? upper.at(i) : QChar();
        normalized += IsHexDigit(c) ? c : QLatin1Char('0');
    }
    return normalized;
}

void THexEditForm::CellChanged(int QtRow, int QtCol)
{
    // The signal gives the Qt row, which is one less than the form's Row.
    if (FFilling || !IsByteCell(QtCol, QtRow + 1))
        return;
    // Reads back the text the delegate committed and runs it through the same path as SetCellText.
    SetCellText(QtCol, QtRow + 1, CellText(QtCol, QtRow + 1));
}

void THexEditForm::SetCellText(int Col, int Row, const QString& Text)
{
    QTableWidgetItem* item = StringGrid1->item(Row - 1, Col);
    if (!item || !IsByteCell(Col, Row))
        return;
    // setText below fires cellChanged again; FFilling keeps that from re-entering this method.
    FFilling = true;
    try {
        const QString normalized = NormalizeCellText(Text);
        item->setText(normalized);
        // Two hex digits never exceed 0xFF, so the cast loses nothing.
        AddChangedCell(Col, Row, uint8_t(normalized.toUInt(nullptr, 16)));
        PaintCell(Col, Row);
        UpdateRow(Row);
    } catch (...) {
        item->setText(QStringLiteral("00"));
    }
    FFilling = false;
}

uint8_t THexEditForm::GetOriginalValue(int Col, int Row) const
{
    try {
        const int64_t index = BufferIndex(Col, Row);
        // FBuffer is never written by edits, so it stays the baseline each change is compared
        // against.
        return index >= 0 ? FBuffer[std::size_t(index)] : 0;
    } catch (...) {
        LogDebugMessage("tsv: Error in THexEditForm.GetOriginalValue call...");
        return 0;
    }
}

int THexEditForm::GetChangedCellIndex(int Col, int Row) const
{
    try {
        // A linear search; the list holds at most one entry per cell, so the first match is the
        // only one.
        for (std::size_t i = 0; i < FChangedCells.size(); ++i)
            if (FChangedCells[i].Col == Col && FChangedCells[i].Row == Row)
                return int(i);
    } catch (...) {
        LogDebugMessage("tsv: Error in THexEditForm.GetChangedCellIndex call...");
    }
    return -1;
}

void THexEditForm::AddChangedCell(int Col, int Row, uint8_t Value)
{
    try {
        const int index = GetChangedCellIndex(Col, Row);
        const bool original = Value == GetOriginalValue(Col, Row);
        // An existing entry that now matches the original is dropped, a differing one is updated,
        // and a new differing value is appended. A new value equal to the original adds nothing.
        if (index >= 0 && original)
            FChangedCells.erase(FChangedCells.begin() + index);
        else if (index >= 0)
            FChangedCells[std::size_t(index)].Value = Value;
        else if (!original)
            FChangedCells.push_back({Col, Row, Value});
    } catch (...) {
        LogDebugMessage("tsv: Error in THexEditForm.AddChangedCell call...");
    }
}

void THexEditForm::PaintCell(int Col, int Row)
{
    QTableWidgetItem* item = StringGrid1->item(Row - 1, Col);
    if (!item)
        return;
    if (GetChangedCellIndex(Col, Row) >= 0) {
        item->setBackground(QColor(Qt::red));
        item->setForeground(QColor(Qt::white));
    } else {
        // Clearing the roles returns the cell to the view's palette instead of fixing a colour.
        item->setData(Qt::BackgroundRole, QVariant());
        item->setData(Qt::ForegroundRole, QVariant());
    }
}

void THexEditForm::UpdateRow(int Row)
{
    try {
        QString chars;
        for (int c = 1; c <= 16; ++c) {
            // The character comes from the cell's current text, so edited bytes show their new
            // character before saving.
            if (IsByteCell(c, Row))
                chars += THexView::ByteCharacter(uint8_t(CellText(c, Row).toUInt(nullptr, 16)));
            else if (CellFilePosition(c, Row) < FOffset)
                chars += QLatin1Char(' ');
        }
        if (QTableWidgetItem* item = StringGrid1->item(Row - 1, CharColumn))
            item->setText(chars);
    } catch (...) {
        LogDebugMessage("tsv: Error in THexEditForm.UpdateRow call...");
    }
}

// The cursor never rests outside the frame's bytes.
void THexEditForm::CurrentCellChanged(int QtRow, int QtCol, int PreviousQtRow, int PreviousQtCol)
{
    // Returns when the new cell is a byte, or when the previous one was not: there is then no byte
    // cell to go back to, as on the first placement.
    if (FFilling || IsByteCell(QtCol, QtRow + 1) || !IsByteCell(PreviousQtCol, PreviousQtRow + 1))
        return;
    // This fires the signal again with a byte cell as the target, so the nested call returns at
    // once.
    StringGrid1->setCurrentCell(PreviousQtRow, PreviousQtCol);
}

void THexEditForm::MoveToNextCell()
{
    int col = 0, row = 0;
    CurrentCell(col, row);
    if (col < 1)
        return;
    // Column 16 wraps to column 1 of the next row; at the frame's last byte the next cell is not a
    // byte, so the cursor stays.
    const int nextCol = col == 16 ? 1 : col + 1;
    const int nextRow = col == 16 ? row + 1 : row;
    if (IsByteCell(nextCol, nextRow))
        StringGrid1->setCurrentCell(nextRow - 1, nextCol);
}

bool THexEditForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // Enter reaches the grid itself only when no editor is open, because the delegate consumes it
    // inside an editor.
    if (Watched == StringGrid1 && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            MoveToNextCell();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

QMessageBox::StandardButton THexEditForm::Message(QMessageBox::Icon Icon, const QString& Text,
                                                  QMessageBox::StandardButtons Buttons)
{
    // A fixed caption, owned by this dialog so it is centred on it.
    QMessageBox box(Icon, QStringLiteral("Framescope"), Text, Buttons, this);
    return QMessageBox::StandardButton(box.exec());
}

void THexEditForm::bbtnOKClick()
{
    try {
        if (!FCanModify)
            return;
        if (FChangedCells.empty()) {
            Message(QMessageBox::Information, QStringLiteral("No changes to be saved."));
            reject(); // nothing was written, so the caller must not offer to reload "the new changes"
            return;
        }
        // Any answer other than Yes keeps the dialog open with the edits intact.
        if (Message(QMessageBox::Question,
                    QStringLiteral("This action will permanently change the file content. Are you sure you want to save all changes?"),
                    QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
            return; // back to editing
        QString error;
        if (!SaveChanges(error)) {
            Message(QMessageBox::Critical, error);
            return; // the changes stay in the grid; Cancel leaves without claiming anything
        }
        // Accepted is what makes EditFile return true.
        accept();
    } catch (...) {
        LogDebugMessage("tsv: Error in THexEditForm.bbtnOKClick call...");
    }
}

// Writes each run of adjacent changed bytes in one write, then flushes; any failure is told in
// Error with how much was written before it.
bool THexEditForm::SaveChanges(QString& Error)
{
    try {
        std::vector<std::pair<int64_t, uint8_t>> bytes;
        // Changes are stored by cell, so each is turned into its file position first.
        for (const TChangedCell& cell : FChangedCells)
            bytes.emplace_back(CellFilePosition(cell.Col, cell.Row), cell.Value);
        // Positions are unique, one per changed cell, so sorting by pair orders them by position.
        std::sort(bytes.begin(), bytes.end());
        std::size_t written = 0;
        for (std::size_t i = 0; i < bytes.size();) {
            std::vector<uint8_t> run;
            const int64_t start = bytes[i].first;
            // Gathers one run of consecutive positions. Example: changes at 0x20, 0x21 and 0x23
            // give a two-byte write at 0x20, then a one-byte write at 0x23.
            while (i < bytes.size() && bytes[i].first == start + int64_t(run.size()))
                run.push_back(bytes[i++].second);
            if (!FFileStream || !FFileStream->WriteAt(start, run.data(), run.size())) {
                Error = QStringLiteral("The changes could not be saved: %1.")
                            .arg(QString::fromStdString(FFileStream ? FFileStream->LastError() : "no file"));
                // Earlier runs have already reached the stream, so the message says how many bytes
                // are in place.
                if (written > 0)
                    Error += QStringLiteral("\r\n%1 of the %2 changed bytes were written before the failure.")
                                 .arg(written).arg(bytes.size());
                LogDebugMessage("tsv: Error in THexEditForm.SaveChanges call...");
                return false;
            }
            written += run.size();
        }
        // Reached only with at least one run written, since bbtnOKClick returns on an empty list.
        // A failed flush still keeps the dialog open.
        if (!FFileStream->Flush()) {
            Error = QStringLiteral("The changes could not be saved: %1.").arg(QString::fromStdString(FFileStream->LastError()));
            LogDebugMessage("tsv: Error in THexEditForm.SaveChanges call...");
            return false;
        }
        return true;
    } catch (...) {
        Error = QStringLiteral("The changes could not be saved.");
        LogDebugMessage("tsv: Error in THexEditForm.SaveChanges call...");
        return false;
    }
}

bool EditFile(SharedReadWriteStream* Stream, const QString& AdditionalCaption, bool CanModify, int64_t Size,
              int64_t Offset, QWidget* Parent)
{
    // A null stream returns false without showing anything.
    if (!Stream) {
        LogDebugMessage("tsv: Error in EditFile - invalid filestream.");
        return false;
    }
    try {
        // The form lives only for this call; it is destroyed when exec returns.
        THexEditForm form(Parent);
        form.Setup(Stream, Offset, Size, AdditionalCaption, CanModify);
        return form.exec() == QDialog::Accepted;
    } catch (...) {
        LogDebugMessage("tsv: Error in EditFile call...");
        return false;
    }
}
