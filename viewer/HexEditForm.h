#pragma once
#include <cstdint>
#include <vector>

#include <QDialog>
#include <QMessageBox>
#include <QString>

class QPushButton;
class QTableWidget;
class SharedReadWriteStream;
class THexCellDelegate;

// The modal grid editor on one frame's bytes: 16-byte rows aligned in the file, the row's file
// offset on the left and its characters on the right. Only the frame's own bytes can be selected
// and overwritten; "Save Changes" writes the changed bytes back in place, never changing the
// file's length, and closes with OK only once they are written and flushed.
class THexEditForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 18;
    static constexpr int CharColumn = 17;
    static constexpr int DefaultColWidth = 24;
    static constexpr int DefaultRowHeight = 24;
    static constexpr int OffsetColWidth = 180;
    static constexpr int CharColWidth = 120;

    struct TChangedCell {
        int32_t Col;
        int32_t Row;
        uint8_t Value;
    };

    explicit THexEditForm(QWidget* Parent = nullptr);
    ~THexEditForm() override;

    void Setup(SharedReadWriteStream* Stream, int64_t Offset, int64_t Size, const QString& AdditionalCaption,
               bool CanModify);

    // Data rows count from 1 (row 0 is the header), byte columns from 1 to 16.
    int DataRowCount() const;
    QString CellText(int Col, int Row) const;
    bool IsByteCell(int Col, int Row) const;
    int64_t CellFilePosition(int Col, int Row) const;
    const std::vector<TChangedCell>& ChangedCells() const { return FChangedCells; }
    // Where the cursor is, in the same numbering; Col 0 when there is none.
    void CurrentCell(int& Col, int& Row) const;

    // Finishing an edit of a cell as the grid does: the entry rules, the change list, the row's
    // characters.
    void SetCellText(int Col, int Row, const QString& Text);
    // The entry rules: upper case, a character that is not a hex digit becomes 0, an empty or
    // blank text becomes "00".
    static QString NormalizeCellText(const QString& Text);

    void MoveToNextCell();
    void bbtnOKClick();

    QTableWidget* StringGrid1 = nullptr;
    QPushButton* bbtnOK = nullptr;
    QPushButton* bbtnCancel = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormShow();
    void CellChanged(int QtRow, int QtCol);
    void CurrentCellChanged(int QtRow, int QtCol, int PreviousQtRow, int PreviousQtCol);
    void AddChangedCell(int Col, int Row, uint8_t Value);
    int GetChangedCellIndex(int Col, int Row) const;
    uint8_t GetOriginalValue(int Col, int Row) const;
    void UpdateRow(int Row);
    void PaintCell(int Col, int Row);
    bool SaveChanges(QString& Error);
    QMessageBox::StandardButton Message(QMessageBox::Icon Icon, const QString& Text,
                                        QMessageBox::StandardButtons Buttons = QMessageBox::Ok);
    // Index of a cell's byte in FBuffer; -1 outside the bytes read.
    int64_t BufferIndex(int Col, int Row) const;

    SharedReadWriteStream* FFileStream = nullptr;
    int64_t FOffset = 0;
    int64_t FSize = 0;
    std::vector<uint8_t> FBuffer;
    std::vector<TChangedCell> FChangedCells;
    QString FAdditionalCaption;
    bool FCanModify = false;
    bool FShownOnce = false;
    bool FFilling = false;
    THexCellDelegate* FDelegate = nullptr;
};

// Shows the editor modally on Size bytes from Offset of Stream (the caller keeps the stream);
// true only when the changes were written and flushed and the window closed with "Save Changes".
bool EditFile(SharedReadWriteStream* Stream, const QString& AdditionalCaption, bool CanModify, int64_t Size,
              int64_t Offset, QWidget* Parent = nullptr);
