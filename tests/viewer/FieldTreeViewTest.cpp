/*
 * Opens a fixture AAC stream in the main form and checks how selecting a node in the field tree
 * colours the hex pane. Bytes a field covers only in part get the partial colour, bytes wholly
 * inside it get the field colour, and the rest of the frame keeps the frame colour. Find walks the
 * tree depth-first to pick nodes by a predicate, and ByteBackground reads a byte's colour straight
 * from the hex pane's text document. SetUp gives each test a fresh form with cleared settings and
 * points the tree at the folder of built decoders.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "FieldTreeView.h"
#include "FramescopeForm.h"
#include "HexView.h"
#include "ViewerTestSupport.h"

using namespace viewer_test;

namespace {

Bytes FixtureBytes(const std::string& name)
{
    // The fixture is read whole in binary mode; if it cannot be opened the iterator range is empty
    // and the bytes are empty.
    std::ifstream in(std::string(FRAMESCOPE_FIXTURES) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Pre-order, depth-first: an item is tested before its children, so the first match in tree order
// wins; nullptr when nothing matches.
QTreeWidgetItem* Find(QTreeWidgetItem* item, const std::function<bool(QTreeWidgetItem*)>& match)
{
    if (match(item))
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = Find(item->child(i), match))
            return found;
    return nullptr;
}

class FieldTreeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ClearSettings();
        form = std::make_unique<TFramescopeForm>();
        form->TreeView1->SetDecoderFolder(std::string(FRAMESCOPE_BIN_DIR) + "/");
        form->show();
        form->resize(1190, 700);
        QApplication::processEvents();
    }
    // Background of byte `offset` in the hex part (the pane shows the frame from offset 0).
    QColor ByteBackground(int64_t offset) const
    {
        const QTextBlock block = form->Memo1->document()->findBlockByNumber(int(offset / 16));
        QTextCursor c(form->Memo1->document());
        c.setPosition(block.position() + 21 + 3 * int(offset % 16) + 1);
        return c.charFormat().background().color();
    }

    std::unique_ptr<TFramescopeForm> form;
};

} // namespace

TEST_F(FieldTreeViewTest, RawDataBlockOpensAndAFieldMarksExactlyItsBytes)
{
    TempFile file("deep_tree.aac", FixtureBytes("decoder/trace_lc_stereo_short_ms_tns.aac"));
    // Two frames are too few for the format tests: opened unchecked.
    ASSERT_TRUE(form->LoadFile(file.Path(), true));
    QTreeWidgetItem* root = form->TreeView1->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    QTreeWidgetItem* block = Find(root, [](QTreeWidgetItem* i) { return i->text(0) == "raw_data_block()"; });
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->isExpanded());
    EXPECT_EQ(block->child(0)->text(0), "fill_element()");
    EXPECT_EQ(block->child(1)->text(0), "channel_pair_element()");

    // A field that starts and ends inside bytes, with a whole byte between.
    QTreeWidgetItem* field = Find(root, [](QTreeWidgetItem* i) {
        const int64_t bit = TFieldTreeView::ItemBitOffset(i), bits = TFieldTreeView::ItemBitLength(i);
        // A leaf whose first and last bits fall inside bytes and whose last byte is at least two
        // past its first, so at least one byte lies wholly inside. Example: bit 13, 20 bits ends
        // at bit 32, bytes 1 to 4.
        return i->childCount() == 0 && bit % 8 != 0 && (bit + bits) % 8 != 0 && (bit + bits - 1) / 8 - bit / 8 >= 2;
    });
    ASSERT_NE(field, nullptr);
    const THexView::TFieldBytes bytes =
        THexView::FieldBytes(TFieldTreeView::ItemBitOffset(field), TFieldTreeView::ItemBitLength(field));
    form->TreeView1->setCurrentItem(field);
    const QColor frame(255, 255, 160);
    // The byte just outside the field on each side is still part of the frame, so it must keep the
    // frame colour.
    EXPECT_EQ(ByteBackground(bytes.First - 1), frame) << field->text(0).toStdString();
    EXPECT_EQ(ByteBackground(bytes.First), THexView::PartialFieldColor());
    for (int64_t b = bytes.First + 1; b < bytes.Last; ++b)
        EXPECT_EQ(ByteBackground(b), THexView::FieldColor()) << b;
    EXPECT_EQ(ByteBackground(bytes.Last), THexView::PartialFieldColor());
    EXPECT_EQ(ByteBackground(bytes.Last + 1), frame);

    // A header field marks its own bits too; a node without bits leaves only the frame marked.
    QTreeWidgetItem* profile = Find(root, [](QTreeWidgetItem* i) { return i->text(0).startsWith("profile"); });
    ASSERT_NE(profile, nullptr);
    form->TreeView1->setCurrentItem(profile);
    // In the ADTS header profile follows the 12-bit syncword, ID, the 2-bit layer and
    // protection_absent, so it covers only bits 16 and 17 of byte 2.
    EXPECT_EQ(ByteBackground(2), THexView::PartialFieldColor()); // bits 16 and 17
    EXPECT_EQ(ByteBackground(3), frame);
    // Child 2 of adts_frame() is adts_error_check(); selecting it must clear the earlier field
    // marking and leave only the frame colour.
    form->TreeView1->setCurrentItem(root->child(2)); // adts_error_check(): no bits without a CRC
    EXPECT_EQ(ByteBackground(2), frame);
}
