/*
 * Tests the main viewer form: opening files, the frame list, navigation by keys, wheel and scroll
 * bar, the field tree and hex panes, prompts and settings. The frame list is a window of up to
 * FRowsCount frames onto the file; the scroll bar counts bytes in steps of 100, and each move
 * rebuilds the rows from the first frame shown. The fixture routes every message box through a
 * hook that records its text and returns answer, so a test scripts the user's reply by setting
 * answer before acting. Open waits for the mapper thread unless told not to, so tests can also
 * work on a file that is not yet mapped.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QWheelEvent>

#include "AACMapper.h"
#include "FieldTreeView.h"
#include "FrameListModel.h"
#include "FrameListView.h"
#include "FramescopeForm.h"
#include "HexView.h"
#include "TagBuilder.h"
#include "ViewerTestSupport.h"
#include "WheelKeyFilter.h"

using namespace viewer_test;

namespace {

class FramescopeFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ClearSettings();
        form = std::make_unique<TFramescopeForm>();
        // Message text is appended to messages and answer is returned in place of showing a box.
        form->SetMessageBoxHook([this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            messages << text;
            return answer;
        });
        form->show();
        form->resize(1190, 558);
        QApplication::processEvents();
    }
    // The form is destroyed at the end of each test, before the next SetUp builds a new one.
    void TearDown() override { form.reset(); }

    void Open(const TempFile& file, bool waitForMap = true)
    {
        form->OpenMediaFile(file.Path());
        ASSERT_EQ(form->FileName(), file.Path());
        // Without the wait, rows come from scanning the bytes instead of from the finished map.
        if (waitForMap)
            form->MapThread()->WaitFor();
    }
    QString Cell(int row, int column) const
    {
        auto* model = form->ListView1->model();
        return model->data(model->index(row, column)).toString();
    }
    int64_t RowOffset(int row) const
    {
        int64_t offset = -1;
        // Row 0's offset cell is parsed back to a number; -1 is returned unless ParseOffset writes
        // a value.
        TFrameListModel::ParseOffset(Cell(row, 0), offset);
        return offset;
    }
    int Rows() const { return form->ListView1->model()->rowCount(); }
    // How many rows the list can hold at its current height, as opposed to Rows, the rows actually
    // filled.
    int RowsCount() { return form->FrameCache().FRowsCount; }
    bool Shaded(int row) const
    {
        auto* model = form->ListView1->model();
        // A row counts as shaded when the model gives it any background.
        return model->data(model->index(row, 0), Qt::BackgroundRole).isValid();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form->ListView1, key, modifiers);
    }

    std::unique_ptr<TFramescopeForm> form;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

} // namespace

TEST_F(FramescopeFormTest, RowsShowOffsetsLengthsAndHeaderValues)
{
    TempFile file("three.aac", MakeStream(3));
    Open(file);
    EXPECT_EQ(form->windowTitle(), "Framescope(" + file.QPath() + ")");
    ASSERT_EQ(Rows(), 3);
    EXPECT_LT(Rows(), RowsCount());
    // Frames are 371 bytes, so the second starts at 0x173 and the third at 742 = 0x2E6.
    const char* offsets[] = {"0x0000000000000000", "0x0000000000000173", "0x00000000000002E6"};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(Cell(r, TFrameListModel::colOffset), offsets[r]);
        EXPECT_EQ(Cell(r, TFrameListModel::colLength), "371");
    }
    // The columns after the offset and length, from colID on, for the first frame's header.
    const QStringList rest = {"0", "0", "44100 Hz", "1", "2 - LF RF"};
    for (int c = 0; c < rest.size(); ++c)
        EXPECT_EQ(Cell(0, TFrameListModel::colID + c), rest[c]);
    for (int c = 0; c < TFrameListModel::ColumnCount; ++c)
        EXPECT_EQ(form->ListView1->columnWidth(c), TFrameListModel::DefaultColumnWidth(c));

    // The first row is selected, its header is in the tree and its bytes are marked.
    EXPECT_EQ(form->ListView1->SelectedRow(), 0);
    ASSERT_EQ(form->TreeView1->topLevelItemCount(), 1);
    QTreeWidgetItem* root = form->TreeView1->topLevelItem(0);
    EXPECT_EQ(root->text(0), "adts_frame()");
    EXPECT_TRUE(root->font(0).bold());
    ASSERT_EQ(root->childCount(), 4);
    EXPECT_EQ(root->child(0)->background(0).color(), QColor(246, 246, 246));
    EXPECT_EQ(root->child(1)->background(0).style(), Qt::NoBrush);
    EXPECT_TRUE(form->TreeView1->CopyText().startsWith("adts_frame()\r\nadts_fixed_header()\r\nsyncword"));
    // raw_data_block() holds a note: the test program's own folder has no decoder library.
    EXPECT_EQ(form->TreeView1->CopyText().count("\r\n"), 1 + 4 + 10 + 5 + 1);
    EXPECT_TRUE(form->Memo1->toPlainText().startsWith("0x0000000000000000   FF F1 50 80"));

    // Copying the list: every cell followed by ", ", each row by a line break.
    const QString row0 = "0x0000000000000000, 371, 0, 0, 44100 Hz, 1, 2 - LF RF, \r\n";
    EXPECT_TRUE(form->ListCopyText().startsWith(row0));
    EXPECT_EQ(form->ListCopyText().count("\r\n"), 3);
}

TEST_F(FramescopeFormTest, KeysMoveTheWindowOfFramesAndTheShadingFollows)
{
    TempFile file("thousand.aac", MakeStream(1000));
    Open(file);
    const int rows = RowsCount();
    ASSERT_GT(rows, 5);
    ASSERT_EQ(Rows(), rows);
    // Shading follows the frame, not the row: after moving five frames, row 0 (frame 5) is plain
    // and row 1 (frame 6) shaded.
    EXPECT_TRUE(Shaded(0));
    EXPECT_FALSE(Shaded(1));

    Key(Qt::Key_Up); // first frame of the file: nothing moves
    EXPECT_EQ(RowOffset(0), 0);
    EXPECT_EQ(form->ListView1->SelectedRow(), 0);

    Key(Qt::Key_End);
    // End fills the last page: its first row is frame 1000 - rows and the selection is on frame
    // 999.
    EXPECT_EQ(RowOffset(0), int64_t(1000 - rows) * 371);
    EXPECT_EQ(RowOffset(rows - 1), 999 * 371);
    EXPECT_EQ(form->ListView1->SelectedRow(), rows - 1);
    const int barAtEnd = form->ScrollBar1->value();
    Key(Qt::Key_PageDown); // nothing follows the last frame
    EXPECT_EQ(RowOffset(0), int64_t(1000 - rows) * 371);
    EXPECT_EQ(form->ScrollBar1->value(), barAtEnd);

    Key(Qt::Key_Home);
    EXPECT_EQ(RowOffset(0), 0);
    EXPECT_EQ(form->ListView1->SelectedRow(), 0);
    EXPECT_EQ(form->ScrollBar1->value(), 0);

    Key(Qt::Key_End);
    Key(Qt::Key_Home);
    for (int i = 0; i < rows - 1; ++i)
        Key(Qt::Key_Down);
    EXPECT_EQ(form->ListView1->SelectedRow(), rows - 1);
    EXPECT_EQ(RowOffset(0), 0);
    for (int i = 0; i < 5; ++i) // on the last row of a full page: one frame each
        Key(Qt::Key_Down);
    EXPECT_EQ(RowOffset(0), 5 * 371);
    EXPECT_EQ(form->ListView1->SelectedRow(), rows - 1);
    // The bar follows the first row's offset in units of 100 bytes: 5 * 371 / 100 = 18.
    EXPECT_EQ(form->ScrollBar1->value(), 5 * 371 / 100);
    EXPECT_FALSE(Shaded(0)); // map index 5
    EXPECT_TRUE(Shaded(1));
    // The selected frame is what the tree and the hex pane show.
    EXPECT_TRUE(form->Memo1->toPlainText().contains(QString("0x%1").arg((5 + rows - 1) * 371 / 16 * 16, 16, 16, QChar('0')).toUpper().replace("0X", "0x")));

    Key(Qt::Key_PageDown);
    // PageDown and PageUp move the window by a full page of rows frames.
    EXPECT_EQ(RowOffset(0), int64_t(5 + rows) * 371);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(RowOffset(0), 5 * 371);

    // A resize rebuilds the list where it stands.
    form->resize(1190, 640);
    QApplication::processEvents();
    EXPECT_EQ(RowOffset(0), 5 * 371);
}

TEST_F(FramescopeFormTest, PageDownOnAPageThatIsNotFullKeepsWindowAndBar)
{
    TempFile file("short.aac", MakeStream(4));
    Open(file);
    // With four frames the page is not full, so PageDown only moves the selection to the last row.
    Key(Qt::Key_PageDown);
    EXPECT_EQ(RowOffset(0), 0);
    EXPECT_EQ(form->ScrollBar1->value(), 0);
    EXPECT_EQ(form->ListView1->SelectedRow(), 3);
    Key(Qt::Key_Down); // the last row of a page that is not full: selection stays
    EXPECT_EQ(form->ListView1->SelectedRow(), 3);
    EXPECT_EQ(RowOffset(0), 0);
}

TEST_F(FramescopeFormTest, WheelActsAsArrowKeysAndWithCtrlAsPageKeys)
{
    // Installed for the whole application so wheel events reach it before the list, and removed
    // before it goes out of scope.
    TWheelKeyFilter filter;
    QApplication::instance()->installEventFilter(&filter);
    TempFile file("wheel.aac", MakeStream(1000));
    Open(file);
    const int rows = RowsCount();
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        QWidget* target = form->ListView1->viewport();
        const QPointF at(20, 20);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(form->ListView1->SelectedRow(), 1);
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(form->ListView1->SelectedRow(), 0);
    // Ctrl and a turn towards the user act as PageDown.
    wheel(-120, Qt::ControlModifier); // a full page: the next page, selection on its last row
    EXPECT_EQ(RowOffset(0), int64_t(rows) * 371);
    EXPECT_EQ(form->ListView1->SelectedRow(), rows - 1);
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(RowOffset(0), 0);
    EXPECT_EQ(form->ListView1->SelectedRow(), 0);
    QApplication::instance()->removeEventFilter(&filter);
}

TEST_F(FramescopeFormTest, ScrollBarArrowsPagesAndThumb)
{
    TempFile file("scroll.aac", MakeStream(1000));
    Open(file);
    const int rows = RowsCount();
    // One bar step per 100 bytes: 371000 / 100 - 1 = 3709.
    EXPECT_EQ(form->ScrollBar1->maximum(), 1000 * 371 / 100 - 1);
    struct Move { int Delta; int64_t FirstFrame; };
    // Deltas are added to the last bar position: one step moves the window one frame, ten steps a
    // page of rows frames. After each move the bar snaps to the first row's offset / 100.
    const Move moves[] = {
        {+1, 1}, {+1, 2}, {-1, 1}, {+10, 1 + rows}, {-10, 1},
    };
    for (const Move& m : moves) {
        form->ScrollBar1->setValue(int(form->ScrollLastPosition() + m.Delta));
        form->MyScrollMouseDown();
        EXPECT_EQ(RowOffset(0), m.FirstFrame * 371) << m.Delta;
        EXPECT_EQ(form->ScrollBar1->value(), m.FirstFrame * 371 / 100);
    }
    // A real click on the lower arrow: the window follows once the mouse is released.
    const int64_t before = RowOffset(0);
    QScrollBar* bar = form->ScrollBar1;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 4));
    // The window moves only after the release is handled, so the test waits up to a minute for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return RowOffset(0) == before + 371; }, 60000));

    // Thumb: the first frame at or after the position; beyond the last frame, the last frame.
    form->ScrollBar1->setValue(2000);
    form->MyScrollMouseDown();
    // Value 2000 is byte 200000; the first frame at or after it is 540 * 371 = 200340, the
    // division rounding up.
    EXPECT_EQ(RowOffset(0), (200000 + 370) / 371 * 371);
    EXPECT_EQ(form->CurrentPosition(), RowOffset(0));
    form->ScrollBar1->setValue(form->ScrollBar1->maximum());
    form->MyScrollMouseDown();
    // The bar's maximum lies past the last frame's start, so the last frame is shown instead.
    EXPECT_EQ(RowOffset(0), 999 * 371);
}

TEST_F(FramescopeFormTest, ThumbDragIntoTerritoryNotYetMappedStillShowsFrames)
{
    // A sparse 1 GiB file: frames at the start, an island in the middle and frames at the end.
    TempFile file("sparse.aac", MakeStream(200));
    // The island starts at 512 MiB and the last 50 frames end exactly at 1 GiB; nothing is written
    // between the parts.
    const int64_t middle = 512LL << 20, end = (1LL << 30) - 371 * 50;
    file.WriteAt(middle, MakeStream(100));
    file.WriteAt(end, MakeStream(50));
    Open(file, false);
    // 100000 bytes before the island: no frame lies there, so the first frame at or after the
    // position is the island's first.
    form->ScrollBar1->setValue(int(middle / 100 - 1000));
    form->MyScrollMouseDown();
    EXPECT_EQ(RowOffset(0), middle);
    // The island's 100 frames are enough to fill a page even though the map has not reached them.
    EXPECT_EQ(Rows(), RowsCount());
    form->ScrollBar1->setValue(form->ScrollBar1->maximum());
    form->MyScrollMouseDown();
    EXPECT_EQ(RowOffset(0), end + 49 * 371);
    Key(Qt::Key_Home);
    EXPECT_EQ(RowOffset(0), 0);
}

TEST_F(FramescopeFormTest, RowsAreTheMappedFramesInAFileOpenedAnyway)
{
    // The file starts with a header whose frame_length (2) is shorter than the header itself: the
    // mapper takes it for no frame, and the list, found in the bytes or read from the map, must too.
    Bytes bytes = MakeStream(1);
    bytes.resize(7);
    // frame_length is 13 bits: the low two bits of byte 3, all of byte 4 and the top three bits of
    // byte 5, so these lines set it to 2 and fill byte 5's remaining bits with ones.
    bytes[3] &= 0xFC;
    bytes[4] = 0;
    bytes[5] = uint8_t((2 << 5) | 0x1F);
    const Bytes frames = MakeStream(3);
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    TempFile file("short_header.aac", bytes);
    ASSERT_TRUE(form->LoadFile(file.Path(), true));
    TAACMapperThread* mapper = form->MapThread();
    // First pass reads rows from the bytes before mapping ends; second rereads them from the
    // finished map, and both must skip the short header.
    for (bool mapped : {false, true}) {
        if (mapped) {
            mapper->WaitFor();
            form->RefreshPosition(0);
        }
        ASSERT_EQ(Rows(), 3) << "mapped " << mapped;
        for (int r = 0; r < Rows(); ++r) {
            EXPECT_EQ(RowOffset(r), 7 + 371 * r);
            EXPECT_EQ(Cell(r, TFrameListModel::colLength), "371");
        }
    }
    // The short header is not counted as a frame by the mapper.
    ASSERT_EQ(mapper->MapCount(), 3);
}

TEST_F(FramescopeFormTest, JunkIsRefusedUntilTheUserOpensItAnyway)
{
    Bytes junk(50000);
    // Bytes from a multiplier modulo 251 give varied data with no valid stream in it.
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = uint8_t((i * 7919) % 251);
    TempFile file("junk.bin", junk);
    answer = QMessageBox::No;
    // With answer No the refused file is not opened, so title and file name stay empty.
    form->OpenMediaFile(file.Path());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "This is not a valid AAC audio stream.\r\nDo you want to open it anyway?");
    EXPECT_EQ(form->windowTitle(), "Framescope");
    EXPECT_TRUE(form->FileName().empty());

    answer = QMessageBox::Yes;
    // Opened anyway, the junk gives no rows and no tree.
    form->OpenMediaFile(file.Path());
    EXPECT_EQ(form->windowTitle(), "Framescope(" + file.QPath() + ")");
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(form->TreeView1->topLevelItemCount(), 0);

    TempFile empty("empty.aac");
    form->OpenMediaFile(empty.Path());
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(form->windowTitle(), "Framescope(" + empty.QPath() + ")");
}

TEST_F(FramescopeFormTest, MissingFileAndValidationWithoutFileSayWhy)
{
    form->OpenMediaFile(TempFolder() + "fs_viewer_no_such_file.aac");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("does not exist"));
    for (QAction* menu : form->menuBar()->actions())
        for (QAction* action : menu->menu()->actions())
            if (action->text() == "Validation")
                action->trigger();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], "There is no file loaded.");
}

TEST_F(FramescopeFormTest, DroppingTwoFilesLeavesTheSecondOpenAndCloseUnloads)
{
    TempFile first("drop1.aac", MakeStream(10)), second("drop2.aac", MakeStream(20, 400));
    // A missing path in a drop is skipped without a message; each later file replaces the one
    // before, so the last stays open.
    form->DropFiles({first.QPath(), "/nonexistent/skipped.aac", second.QPath()});
    EXPECT_EQ(form->FileName(), second.Path());
    // The second stream's frames are 400 bytes, so row 1 is at 0x190.
    EXPECT_EQ(Cell(1, TFrameListModel::colOffset), "0x0000000000000190");
    EXPECT_TRUE(messages.isEmpty());
    form->UnloadFile();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(form->windowTitle(), "Framescope");
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    // Unloading also drops the mapper thread.
    EXPECT_EQ(form->MapThread(), nullptr);
}

TEST_F(FramescopeFormTest, SettingsDefaultsAreWrittenOnCloseAndReadAtStart)
{
    EXPECT_EQ(form->Splitter()->sizes().first(), 700);
    EXPECT_TRUE(form->Settings().CheckForUpdates);
    EXPECT_EQ(form->Settings().LastUsedModules, -1);
    EXPECT_TRUE(form->Settings().DemuxFolder.endsWith('/'));
    form->close();
    QSettings store("Brelmont", "Framescope");
    const QStringList expected = {"FormTop", "FormLeft", "FormHeight", "FormWidth", "OffsetColWidth", "LengthColWidth",
        "IDColWidth", "LayerColWidth", "SamplingRateColWidth", "ProfileColWidth", "ChannelConfigurationColWidth",
        "Panel2Width", "WindowState", "CheckForUpdates", "DemuxFolder", "LastUsedModules", "FrameInspectorTop",
        "FrameInspectorLeft", "FrameInspectorHeight", "FrameInspectorWidth", "FrameInspectorShowing"};
    for (const QString& key : expected)
        EXPECT_TRUE(store.contains(key)) << key.toStdString();
    // Defaults are written on close even if never changed.
    EXPECT_EQ(store.value("OffsetColWidth").toInt(), 125);
    EXPECT_EQ(store.value("FormWidth").toInt(), 1190);

    store.setValue("OffsetColWidth", 200);
    store.setValue("Panel2Width", 500);
    store.setValue("DemuxFolder", "/srv/extracted");
    store.setValue("CheckForUpdates", false);
    // A value that is not a number falls back to the default width, 50 for column 3.
    store.setValue("LayerColWidth", "not a number");
    store.sync();
    form = std::make_unique<TFramescopeForm>();
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(form->ListView1->columnWidth(0), 200);
    EXPECT_EQ(form->ListView1->columnWidth(3), 50);
    EXPECT_EQ(form->Splitter()->sizes().first(), 500);
    // A folder without a trailing slash gets one added when read.
    EXPECT_EQ(form->Settings().DemuxFolder, "/srv/extracted/");
    EXPECT_FALSE(form->Settings().CheckForUpdates);
}

TEST_F(FramescopeFormTest, ATallListHoldsAtMost256Frames)
{
    TempFile file("tall.aac", MakeStream(400));
    // So tall that more than 256 rows would fit, which must still cap the list at 256.
    form->resize(1190, 9000);
    QApplication::processEvents();
    Open(file);
    EXPECT_GT(RowsCount(), 256);
    EXPECT_EQ(Rows(), 256);
    EXPECT_EQ(RowOffset(255), 255 * 371);
}

TEST_F(FramescopeFormTest, OpensEveryAdtsStreamOfTheCorpus)
{
    const QDir corpus(QStringLiteral(FRAMESCOPE_CORPUS "/adts"));
    if (!corpus.exists())
        GTEST_SKIP() << "stream corpus not present";
    // A refused file would stay unopened, so the file-name check below catches any stream the form
    // rejects.
    answer = QMessageBox::No;
    int opened = 0;
    for (const QFileInfo& info : corpus.entryInfoList({"*.aac"}, QDir::Files, QDir::Name)) {
        messages.clear();
        const std::string path = info.absoluteFilePath().toStdString();
        form->OpenMediaFile(path);
        EXPECT_TRUE(messages.isEmpty()) << path;
        EXPECT_EQ(form->FileName(), path);
        EXPECT_GT(Rows(), 0) << path;
        EXPECT_EQ(RowOffset(0), 0) << path;
        EXPECT_EQ(form->TreeView1->topLevelItem(0)->text(0), "adts_frame()") << path;
        ++opened;
    }
    EXPECT_GT(opened, 20);
}

TEST_F(FramescopeFormTest, FrameListStepsOverTags)
{
    // An ID3v2 tag before the frames and one between them, APEv2 and ID3v1 at the end; each tag holds
    // a frame start of its own that must not become a row.
    const Bytes inside = MakeStream(2, 40);
    // A tag holding a two-frame stream of 40-byte frames, placed first so the real frames start at
    // its size.
    Bytes bytes = tag_builder::Id3v2(tag_builder::Id3Frame("TXXX", inside));
    const int64_t first = int64_t(bytes.size());
    const Bytes frames = MakeStream(3);
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    const Bytes between = tag_builder::Id3v2(tag_builder::Id3Frame("TXXX", inside, 3), 3);
    bytes.insert(bytes.end(), between.begin(), between.end());
    // Only the first of the three frames follows the second tag, so it is row 3 and the list has
    // four rows.
    const int64_t last = int64_t(bytes.size());
    bytes.insert(bytes.end(), frames.begin(), frames.begin() + 371);
    const Bytes ape = tag_builder::Apev2(true, 0, inside);
    bytes.insert(bytes.end(), ape.begin(), ape.end());
    const Bytes id3v1 = tag_builder::Id3v1();
    bytes.insert(bytes.end(), id3v1.begin(), id3v1.end());
    TempFile file("tagged.aac", bytes);
    Open(file);
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(RowOffset(0), first);
    EXPECT_EQ(RowOffset(2), first + 2 * 371);
    EXPECT_EQ(RowOffset(3), last);
}
