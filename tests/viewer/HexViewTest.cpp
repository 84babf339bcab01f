/*
 * Checks THexView, which fills a QPlainTextEdit with 16-byte lines (offset, hex digits,
 * characters) and tracks position with a separate vertical scroll bar. The tests cover line
 * format, which lines an offset shows, range marking, skipped redraws, key and scroll-bar
 * movement, following a resize, and the bytes a bit field touches. The fixture sizes and shows the
 * edit before Init, so the view counts lines from a real viewport.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "HexView.h"
#include "ViewerTestSupport.h"

using namespace viewer_test;

namespace {

class HexViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // The widget is sized before Init so that the viewport height is final when the lines are
        // counted.
        edit.resize(760, 520); // 32 lines of 16 pixels: 31 shown
        edit.show();
        QApplication::processEvents();
        ASSERT_EQ(view.Init(&edit, &bar), S_OK);
    }
    QString Line(int n) const { return edit.document()->findBlockByNumber(n).text(); }
    bool Marked(int line, int column) const
    {
        const QTextBlock block = edit.document()->findBlockByNumber(line);
        QTextCursor c(edit.document());
        // QTextCursor::charFormat reports the format of the character before the cursor, hence the
        // + 1.
        c.setPosition(block.position() + column + 1); // format of the character before the cursor
        // A marked character is pale yellow and bold; a position that matches only one of the two
        // is not counted as marked.
        return c.charFormat().background().color() == QColor(255, 255, 160) && c.charFormat().fontWeight() == QFont::Bold;
    }

    QPlainTextEdit edit;
    QScrollBar bar{Qt::Vertical};
    THexView view;
};

Bytes Counting(int size)
{
    Bytes b(std::size_t(size), 0);
    for (int i = 0; i < size; ++i)
        b[std::size_t(i)] = uint8_t(i);
    return b;
}

} // namespace

TEST(HexLineFormat, OffsetHexAndCharacterColumns)
{
    const uint8_t bytes[] = {0x41, 0x7F, 0xAD, 0xA0, 0x1F, 0xFF, 0x20, 0x7E};
    // The 18-character offset and three spaces fill columns 0 to 20, the hex part takes 50 columns
    // from 21, and the characters start at 71. A full line is therefore 71 + 16 = 87 characters
    // long.
    const QString line = THexView::FormatLine(0x1F0, bytes, 8);
    EXPECT_EQ(line.left(21), QString("0x00000000000001F0   "));
    EXPECT_EQ(line.mid(21, 50), QString("41 7F AD A0 1F FF 20 7E ").leftJustified(50, ' '));
    // 0x7F, 0xAD and 0x1F show as dots, while 0xA0, 0xFF, the space and '~' show as themselves.
    EXPECT_EQ(line.mid(71), QString("A..") + QChar(0xA0) + QString(".") + QChar(0xFF) + QString(" ~"));
    EXPECT_EQ(THexView::FormatLine(0, Counting(16).data(), 16).size(), 87);
}

TEST_F(HexViewTest, ShowsTheLineHoldingTheOffsetAndPadsAShortLastLine)
{
    TempFile file("hex_counting.bin", Counting(4096));
    ASSERT_EQ(view.OpenFile(file.Path()), S_OK);
    // One line fewer than the viewport height divided by 16 is shown.
    EXPECT_EQ(view.LinesShown(), edit.viewport()->height() / 16 - 1);
    // 0x1F5 is rounded down to its 16-byte line, 0x1F0.
    view.RefreshFileData(0x1F5);
    EXPECT_TRUE(Line(0).startsWith("0x00000000000001F0   F0 F1"));
    // The bar runs to 100000 and holds offset * 100000 / file size: 501 * 100000 / 4096 = 12231.
    EXPECT_EQ(bar.value(), int(0x1F5 * 100000LL / 4096));

    TempFile small("hex_20.bin", Counting(20));
    ASSERT_EQ(view.OpenFile(small.Path()), S_OK);
    EXPECT_EQ(edit.document()->blockCount(), 2);
    // The last line of the 20-byte file holds 4 bytes, padded to column 71. Bytes 0x10 to 0x13
    // show as dots.
    EXPECT_EQ(Line(1), QString("0x0000000000000010   10 11 12 13 ").leftJustified(71, ' ') + "....");
}

TEST_F(HexViewTest, MarksTheRangeInHexAndCharacterParts)
{
    TempFile file("hex_mark.bin", Bytes(4096, 0x41));
    ASSERT_EQ(view.OpenFile(file.Path()), S_OK);
    // 0x10 + 371 = 0x183 is one past the end, so the last marked byte is 0x182.
    view.SetSelection(0x10, 371); // up to 0x182
    EXPECT_FALSE(Marked(0, 21));
    for (int line = 1; line <= 0x17; ++line) {
        EXPECT_TRUE(Marked(line, 21)) << line;
        // Column 21 + 45 + 1 is the second digit of the sixteenth byte; the space after it stays
        // unmarked.
        EXPECT_TRUE(Marked(line, 21 + 3 * 15 + 1)) << line;
        EXPECT_FALSE(Marked(line, 21 + 3 * 15 + 2)) << "trailing space of line " << line;
        EXPECT_TRUE(Marked(line, 71 + 15)) << line;
    }
    // The line at 0x180 holds the last three marked bytes, 0x180 to 0x182, so marking stops after
    // the third byte's second digit and the third character.
    const int last = 0x18; // the line at 0x180: three bytes
    EXPECT_TRUE(Marked(last, 21 + 3 * 2 + 1));
    EXPECT_FALSE(Marked(last, 21 + 3 * 2 + 2));
    EXPECT_FALSE(Marked(last, 21 + 3 * 3));
    EXPECT_TRUE(Marked(last, 71 + 2));
    EXPECT_FALSE(Marked(last, 71 + 3));
    view.ClearSelection();
    EXPECT_FALSE(Marked(1, 21));
}

TEST_F(HexViewTest, SameOffsetIsNotRedrawnButSetSelectionIs)
{
    TempFile file("hex_redraw.bin", Counting(1024));
    ASSERT_EQ(view.OpenFile(file.Path()), S_OK);
    edit.appendPlainText("scribble");
    // OpenFile already showed offset 0, so refreshing at the same offset redraws nothing and the
    // appended text survives. SetSelection redraws even at that offset.
    view.RefreshFileData(0);
    EXPECT_TRUE(edit.toPlainText().endsWith("scribble"));
    view.SetSelection(0, 4);
    EXPECT_FALSE(edit.toPlainText().contains("scribble"));
}

TEST_F(HexViewTest, KeysMoveByLinesAndPagesWithinTheFile)
{
    TempFile file("hex_keys.bin", Counting(5000));
    ASSERT_EQ(view.OpenFile(file.Path()), S_OK);
    // A page is one line of 16 bytes for each viewport line.
    const int64_t page = 16 * (edit.viewport()->height() / 16);
    struct Step { Qt::Key Key; int64_t Expected; };
    const Step steps[] = {
        {Qt::Key_Down, 16}, {Qt::Key_PageDown, 16 + page}, {Qt::Key_Up, page}, {Qt::Key_PageUp, 0},
        {Qt::Key_Up, 0}, {Qt::Key_End, 4999}, {Qt::Key_Down, 4999}, {Qt::Key_Home, 0},
    };
    for (const Step& s : steps) {
        QTest::keyClick(&edit, s.Key);
        EXPECT_EQ(view.LastRefreshOffset(), s.Expected) << s.Key;
    }
    QTest::keyClick(&edit, Qt::Key_End);
    // 4999 is 0x1387, which lies in the line starting at 0x1380.
    EXPECT_TRUE(Line(0).startsWith("0x0000000000001380")); // 4999 is in the line at 0x1380
    // Home with Shift held does not move the view.
    QTest::keyClick(&edit, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(view.LastRefreshOffset(), 4999);
}

TEST_F(HexViewTest, ScrollBarMovesByLinesPagesAndThumb)
{
    // A file of 100000 bytes makes the bar's value equal to the offset.
    TempFile file("hex_scroll.bin", Counting(100000));
    ASSERT_EQ(view.OpenFile(file.Path()), S_OK);
    const int64_t page = 16 * (edit.viewport()->height() / 16);
    struct Step { QAbstractSlider::SliderAction Action; int64_t Expected; };
    const Step steps[] = {
        {QAbstractSlider::SliderSingleStepAdd, 16}, {QAbstractSlider::SliderPageStepAdd, 16 + page},
        {QAbstractSlider::SliderSingleStepSub, page}, {QAbstractSlider::SliderToMinimum, 0},
    };
    for (const Step& s : steps) {
        bar.triggerAction(s.Action);
        EXPECT_EQ(view.LastRefreshOffset(), s.Expected) << s.Action;
        EXPECT_EQ(bar.value(), int(s.Expected * 100000 / 100000)) << s.Action;
    }
    bar.setSliderPosition(50000); // dragging the thumb to the middle
    EXPECT_EQ(view.LastRefreshOffset(), 50000);
    EXPECT_TRUE(Line(0).startsWith("0x000000000000C350"));
    // The bar's maximum maps to the last byte, 99999, not to the file size.
    bar.setSliderPosition(100000);
    EXPECT_EQ(view.LastRefreshOffset(), 99999);

    bar.triggerAction(QAbstractSlider::SliderToMinimum);
    // The resize is handled later from the event loop, so the test waits until the line count
    // matches LinesShown.
    edit.resize(760, 300); // fewer lines fit: the pane follows, from the event loop
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit.document()->blockCount() == view.LinesShown(); }, 60000))
        << "the pane still shows " << edit.document()->blockCount() << " lines where " << view.LinesShown() << " fit";
}

TEST(HexFieldBytes, WholeAndPartlyUsedBytesOfAField)
{
    // First is Bit / 8 and Last is (Bit + Bits - 1) / 8. A side is partial when the field does not
    // start, or end, on a byte boundary; for example, 199 + 26 = 225 gives bytes 24 to 28, both
    // partial.
    struct Case { int64_t Bit, Bits, First, Last; bool FirstPartial, LastPartial; };
    const Case cases[] = {
        {16, 8, 2, 2, false, false},  // one whole byte
        {12, 1, 1, 1, true, true},    // one bit inside a byte
        {13, 11, 1, 2, true, false},  // ends on a byte boundary
        {16, 13, 2, 3, false, true},  // starts on one
        {199, 26, 24, 28, true, true}, // starts and ends mid-byte, whole bytes between
    };
    for (const Case& c : cases) {
        const THexView::TFieldBytes b = THexView::FieldBytes(c.Bit, c.Bits);
        EXPECT_EQ(b.First, c.First) << c.Bit;
        EXPECT_EQ(b.Last, c.Last) << c.Bit;
        EXPECT_EQ(b.FirstPartial, c.FirstPartial) << c.Bit;
        EXPECT_EQ(b.LastPartial, c.LastPartial) << c.Bit;
    }
    // A Last below First stands for a field with no bytes.
    EXPECT_LT(THexView::FieldBytes(-1, 0).Last, THexView::FieldBytes(-1, 0).First); // no field
}
