/*
 * Checks the hex edit dialog against a 0x300-byte scratch file: the grid layout, the entry rules,
 * change tracking, confirmed and failed saves, Cancel, and the main window's menu entry that opens
 * the editor and then offers a reload. The fixture opens the file through a shared read-write
 * stream and shows the form without its modal loop, so cells can be read and set directly. Message
 * boxes the form opens are answered by ModalScript handlers, queued in order before the call that
 * opens them. Every write is checked by rereading the file from disk.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "AACMapper.h"
#include "FrameListModel.h"
#include "FrameListView.h"
#include "FramescopeForm.h"
#include "HexEditForm.h"
#include "ModalScript.h"
#include "SharedReadWriteStream.h"
#include "ViewerTestSupport.h"

using namespace viewer_test;

namespace {

// A message box answer that also records the box's text.
using TBoxAnswer = std::function<void(QMessageBox*)>;
// The handler keeps a reference to texts, so the list must outlive the script run. It records the
// box's text before clicking, so the text is kept even though the click closes the box.
TBoxAnswer Answer(QStringList& texts, QMessageBox::StandardButton button)
{
    // The button must exist on the box, because QMessageBox::button returns null for a button it
    // lacks.
    return [&texts, button](QMessageBox* box) {
        texts << box->text();
        box->button(button)->click();
    };
}

// Byte i is i*7+3 cut to 8 bits, so neighbouring bytes differ and a byte written to the wrong
// place shows up; for example, byte 0x1F5 (501) is 3510 mod 256 = 0xB6.
Bytes Counting(int size)
{
    Bytes b(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        b[std::size_t(i)] = uint8_t(i * 7 + 3);
    return b;
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep the first iterator from being read as a function declaration. The
    // empty braces give the end-of-stream iterator, so the whole file is read as raw bytes.
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

class HexEditFormTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }

    // The editor on Size bytes from Offset of the file, shown without its modal loop.
    void Show(int64_t offset, int64_t size, bool writable = true)
    {
        // The form is given the already open stream, so the stream has to be opened first.
        ASSERT_TRUE(stream.Open(file.Path(), writable));
        form = std::make_unique<THexEditForm>();
        form->Setup(&stream, offset, size, " [test]", true);
        form->show();
        // Lets the shown form lay out and fill its grid before any test reads cells or widths.
        QApplication::processEvents();
    }
    // Rows are 1-based here and 0-based in the table. Column 0 holds the offset label, and columns
    // 1 to 16 hold one byte each.
    QTableWidgetItem* Item(int col, int row) const { return form->StringGrid1->item(row - 1, col); }
    void Current(int& col, int& row) const { form->CurrentCell(col, row); }
    // Types into the cell under the cursor as a user does, Enter included.
    void Type(const QString& text)
    {
        // The grid needs focus so that the typed keys open its in-place editor, which must then
        // hold focus as a QLineEdit for Enter to commit it.
        form->StringGrid1->setFocus();
        QTest::keyClicks(form->StringGrid1, text);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    void Save(const std::vector<TBoxAnswer>& answers)
    {
        // The handlers are queued before the click because each box is modal and opens inside
        // bbtnOKClick. Done is true only once every queued handler has run.
        ModalScript script;
        for (const auto& answer : answers)
            script.Then<QMessageBox>(answer);
        form->bbtnOKClick();
        EXPECT_TRUE(script.Done());
    }

    // Members are destroyed in reverse order: the form goes before the stream it uses, and the
    // stream goes before the file is removed.
    TempFile file{"edit.bin", Counting(0x300)};
    SharedReadWriteStream stream;
    std::unique_ptr<THexEditForm> form;
    QStringList texts;
};

} // namespace

TEST_F(HexEditFormTest, RowsAreAlignedInTheFileAndOnlyTheFramesBytesAreCells)
{
    // The frame covers 0x1F5 to 0x208. Rows start on 16-byte file boundaries, so it takes the rows
    // at 0x1F0 and 0x200.
    Show(0x1F5, 20);
    EXPECT_EQ(form->windowTitle(), "Hex Edit [test]");
    ASSERT_EQ(form->DataRowCount(), 2);
    ASSERT_EQ(form->StringGrid1->rowCount(), 2);
    EXPECT_EQ(form->StringGrid1->horizontalHeaderItem(1)->text(), "00");
    EXPECT_EQ(form->StringGrid1->horizontalHeaderItem(16)->text(), "0F");
    EXPECT_EQ(Item(0, 1)->text(), "0x00000000000001F0");
    EXPECT_EQ(Item(0, 2)->text(), "0x0000000000000200");
    EXPECT_GE(form->StringGrid1->columnWidth(0), THexEditForm::OffsetColWidth);
    EXPECT_EQ(form->StringGrid1->columnWidth(1), THexEditForm::DefaultColWidth);

    const Bytes bytes = Counting(0x300);
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 16; ++col) {
            // A cell maps to the file position row start plus column minus 1; for example, column
            // 6 of row 1 is 0x1F0 + 5 = 0x1F5.
            const int64_t position = 0x1F0 + (row - 1) * 16 + col - 1;
            const bool inFrame = position >= 0x1F5 && position < 0x1F5 + 20;
            EXPECT_EQ(form->IsByteCell(col, row), inFrame) << col << "," << row;
            EXPECT_EQ(bool(Item(col, row)->flags() & Qt::ItemIsSelectable), inFrame) << col << "," << row;
            const QString expected = inFrame ? QString("%1").arg(bytes[std::size_t(position)], 2, 16, QChar('0')).toUpper() : QString();
            EXPECT_EQ(Item(col, row)->text(), expected) << col << "," << row;
        }
    // The five bytes 0x1F0 to 0x1F4 lie before the frame, so their character slots are blank.
    EXPECT_TRUE(Item(THexEditForm::CharColumn, 1)->text().startsWith("     "));
    EXPECT_EQ(Item(THexEditForm::CharColumn, 1)->text().size(), 16);
    // The row at 0x200 holds the frame's last nine bytes, 0x200 to 0x208.
    EXPECT_EQ(Item(THexEditForm::CharColumn, 2)->text().size(), 9); // the last row ends after its ninth cell

    // The cursor starts on the frame's first byte; a click before the frame does not move it.
    int col = 0, row = 0;
    Current(col, row);
    // Column 6 is 0x1F5 - 0x1F0 + 1.
    EXPECT_EQ(col, 6);
    EXPECT_EQ(row, 1);
    // The table cell at (0, 2) is grid column 2 of row 1, file byte 0x1F1, which lies outside the
    // frame.
    const QRect empty = form->StringGrid1->visualRect(form->StringGrid1->model()->index(0, 2));
    QTest::mouseClick(form->StringGrid1->viewport(), Qt::LeftButton, {}, empty.center());
    Current(col, row);
    EXPECT_EQ(col, 6);

    // Enter walks the frame's bytes, across the row end, and stops at its last byte.
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(form->StringGrid1, Qt::Key_Return);
    Current(col, row);
    EXPECT_EQ(col, 9);
    EXPECT_EQ(row, 2);
}

TEST_F(HexEditFormTest, EntryRules)
{
    // Each non-hex character becomes 0, a single digit is padded with 0 on the right, and letters
    // are upper-cased.
    const struct { const char* Typed; const char* Stored; } cases[] = {
        {"1g", "10"}, {"zz", "00"}, {"ab", "AB"}, {"", "00"}, {"  ", "00"}, {" 5", "05"}, {"7", "70"}, {"fF", "FF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(THexEditForm::NormalizeCellText(c.Typed), c.Stored) << c.Typed;

    Show(0x10, 8);
    Type("1g");
    EXPECT_EQ(Item(1, 1)->text(), "10");
    ASSERT_EQ(form->ChangedCells().size(), 1u);
    // The change is stored as the parsed byte value 0x10, not as the typed text.
    EXPECT_EQ(form->ChangedCells()[0].Value, 0x10);
    EXPECT_EQ(Item(1, 1)->background().color(), QColor(Qt::red));
    EXPECT_EQ(Item(1, 1)->foreground().color(), QColor(Qt::white));
    EXPECT_EQ(Item(THexEditForm::CharColumn, 1)->text().at(0), QChar(QLatin1Char('.'))); // 0x10 is not printable
    int col = 0, row = 0;
    Current(col, row);
    EXPECT_EQ(col, 2); // Enter moved on

    Type("zz");
    EXPECT_EQ(Item(2, 1)->text(), "00");
    EXPECT_EQ(form->ChangedCells().size(), 2u);

    // Back to the values first read: no change is left, and the cells lose their colour.
    const Bytes bytes = Counting(0x300);
    // Byte 0x10 was 0x10*7+3 = 0x73, written here in lower case. Restoring the value read at open
    // drops the cell from the changed list, even though it was edited.
    form->SetCellText(1, 1, QString("%1").arg(bytes[0x10], 2, 16, QChar('0')));
    form->SetCellText(2, 1, QString("%1").arg(bytes[0x11], 2, 16, QChar('0')));
    EXPECT_TRUE(form->ChangedCells().empty());
    EXPECT_EQ(Item(1, 1)->background().style(), Qt::NoBrush);
    // With no changes, OK shows a single box and rejects the dialog, so nothing is written.
    Save({Answer(texts, QMessageBox::Ok)});
    EXPECT_EQ(texts, QStringList{"No changes to be saved."});
    EXPECT_EQ(form->result(), QDialog::Rejected); // nothing written, nothing to reload
    EXPECT_EQ(ReadAll(file.Path()), Counting(0x300));
}

TEST_F(HexEditFormTest, SavingWritesOnlyTheChangedBytesAndKeepsTheLength)
{
    Show(0x1F5, 20);
    // Cells (6,1) and (7,1) are 0x1F5 and 0x1F6, and cell (3,2) is 0x200 + 2 = 0x202.
    form->SetCellText(6, 1, "AA");
    form->SetCellText(7, 1, "BB");
    form->SetCellText(3, 2, "CC");

    // A No on the confirmation leaves the dialog open with its edits, and the file untouched.
    Save({Answer(texts, QMessageBox::No)}); // not sure after all: back to editing, nothing written
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ReadAll(file.Path()), Counting(0x300));

    Save({Answer(texts, QMessageBox::Yes)});
    EXPECT_EQ(texts.last(), "This action will permanently change the file content. Are you sure you want to save all changes?");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    Bytes expected = Counting(0x300);
    expected[0x1F5] = 0xAA;
    expected[0x1F6] = 0xBB;
    expected[0x202] = 0xCC;
    // The length stays 0x300, and only the three edited bytes differ.
    EXPECT_EQ(ReadAll(file.Path()), expected);
}

TEST_F(HexEditFormTest, CancelWritesNothingAndAsksNothing)
{
    Show(0x40, 16);
    // The changed cell is never written: Cancel rejects the dialog without asking anything.
    form->SetCellText(1, 1, "00");
    form->bbtnCancel->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(ReadAll(file.Path()), Counting(0x300));
}

TEST_F(HexEditFormTest, AFailedSaveIsToldAndNotClaimedAsSaved)
{
    struct Case { const char* Name; bool Writable; bool RemoveFile; const char* Reason; };
    const Case cases[] = {
        {"read-only", false, false, "Bad file descriptor"},
        {"file gone", true, true, "removed or replaced"},
    };
    // Each case opens the stream on its own 0x100-byte file and builds a new form, so no state
    // carries over from the fixture's file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        texts.clear();
        TempFile target(std::string("fail_") + c.Name, Counting(0x100));
        stream.Close();
        ASSERT_TRUE(stream.Open(target.Path(), c.Writable));
        form = std::make_unique<THexEditForm>();
        form->Setup(&stream, 0x20, 8, QString(), true);
        form->show();
        QApplication::processEvents();
        form->SetCellText(1, 1, "EE");
        if (c.RemoveFile)
            std::remove(target.Path().c_str());
        // The first box is the confirmation and the second reports the error, so two handlers are
        // queued.
        Save({Answer(texts, QMessageBox::Yes), Answer(texts, QMessageBox::Ok)});
        ASSERT_EQ(texts.size(), 2);
        EXPECT_TRUE(texts[1].startsWith("The changes could not be saved")) << texts[1].toStdString();
        EXPECT_TRUE(texts[1].contains(c.Reason)) << texts[1].toStdString();
        EXPECT_TRUE(form->isVisible()); // the changes stay in the grid; nothing claims they were saved
        EXPECT_NE(form->result(), QDialog::Accepted);
        EXPECT_EQ(form->ChangedCells().size(), 1u);
        // A removed file cannot be reread, so the content check runs only for the read-only case.
        if (!c.RemoveFile) {
            EXPECT_EQ(ReadAll(target.Path()), Counting(0x100));
        }
        // The form is dropped before target leaves scope and deletes its file.
        form.reset();
    }
}

TEST(EditFile, WithoutAStreamReturnsFalse)
{
    App();
    // A null stream makes EditFile return false.
    EXPECT_FALSE(EditFile(nullptr, QString(), true, 10, 0));
}

TEST(HexEditMenu, TellsWhyItCannotEditAndReloadsAfterASave)
{
    App();
    ClearSettings();
    TFramescopeForm form;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // The hook takes the place of the main window's message boxes, records their text and returns
    // the preset answer, so no ModalScript is needed for them.
    form.SetMessageBoxHook([&](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
        messages << text;
        return answer;
    });
    form.show();
    form.resize(1190, 558);
    QApplication::processEvents();
    QAction* hexEdit = nullptr;
    // Searches every top-level menu, because the test does not assume which menu holds the entry.
    for (QAction* menu : form.menuBar()->actions())
        for (QAction* action : menu->menu()->actions())
            if (action->text() == "Hex Edit Selected Frame")
                hexEdit = action;
    ASSERT_NE(hexEdit, nullptr);

    hexEdit->trigger();
    EXPECT_EQ(messages, QStringList{"There is no file loaded."});

    TempFile stream("edit_menu.aac", MakeStream(20));
    form.OpenMediaFile(stream.Path());
    // The frame list is filled by the mapping thread, so the test waits for it before clearing or
    // selecting rows.
    form.MapThread()->WaitFor();
    form.ListView1->clearSelection();
    messages.clear();
    hexEdit->trigger();
    EXPECT_EQ(messages, QStringList{"There is no frame selected."});

    // The second frame: its channel configuration (byte 3, top bits) from 2 to 1.
    form.ListView1->SelectRow(1);
    messages.clear();
    ModalScript script;
    QString title;
    script.Then<THexEditForm>([&title](THexEditForm* editor) {
        title = editor->windowTitle();
        // The second frame starts at 371 = 0x173, which is column 4 of the row at 0x170. Its byte
        // 3 (file 374) is column 4 + 3 = 7, and the row is 1 + (3 + 3) / 16 = 1.
        editor->SetCellText(4 + 371 % 16, 1 + (371 % 16 + 3) / 16, "40");
        editor->bbtnOKClick();
    });
    QStringList editorTexts;
    // After the editor's OK, its confirmation is answered Yes through the script. The reload
    // question that follows goes to the hook, which answers Yes.
    script.Then<QMessageBox>(Answer(editorTexts, QMessageBox::Yes));
    hexEdit->trigger();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(title, "Hex Edit [AAC Frame @ 0x0000000000000173]");
    EXPECT_EQ(messages, QStringList{"Do you want to reload the file with the new changes?"});
    // Twenty frames of 371 bytes: the edit overwrote a byte in place, so the length is unchanged.
    EXPECT_EQ(GetFileSize(stream.Path()), 20 * 371);
    auto* model = form.ListView1->model();
    // After the reload, only the edited second frame shows the new channel configuration.
    EXPECT_EQ(model->data(model->index(1, TFrameListModel::colChannelConfiguration)).toString(), "1 - CF");
    EXPECT_EQ(model->data(model->index(0, TFrameListModel::colChannelConfiguration)).toString(), "2 - LF RF");
}
