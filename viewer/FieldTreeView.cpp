/*
 * Fills a tree widget from the field tree BuildDeepAdtsFieldTree builds for one frame. Each item
 * stores its absolute file bit position, so a selection can report it through FieldSelected.
 * ShowFrame loads the tracer on first use and builds the items recursively with AddNodes, which
 * bolds nodes whose text contains "()" and shades alternate siblings. CopyText walks the items
 * back into plain text.
 */
#include "FieldTreeView.h"

#include <QHeaderView>

#include "DeepAdtsFieldTree.h"
#include "FileUtils.h"

namespace {

// Both roles live on column 0, the only column.
constexpr int BitOffsetRole = Qt::UserRole;
constexpr int BitLengthRole = Qt::UserRole + 1;

// FrameBit is the file bit of the frame's first byte. With Offset 100 it is 800, and a node at
// BitOffset 12 with BitLength 4 stores 812 and shows the tooltip "bits 12 to 15 of the frame".
void AddNodes(QTreeWidgetItem* Item, const TAdtsFieldNode& Node, int64_t FrameBit)
{
    const QString text = QString::fromStdString(Node.Text);
    Item->setText(0, text);
    if (text.contains(QLatin1String("()"))) {
        QFont bold = Item->font(0);
        bold.setBold(true);
        Item->setFont(0, bold);
    }
    const bool hasBits = Node.BitOffset >= 0;
    // A node without bits stores -1 and 0, which CurrentItemChanged passes on as "no field".
    Item->setData(0, BitOffsetRole, qlonglong(hasBits ? FrameBit + Node.BitOffset : -1));
    Item->setData(0, BitLengthRole, qlonglong(hasBits ? Node.BitLength : 0));
    if (hasBits && Node.BitLength > 0)
        Item->setToolTip(0, QStringLiteral("bits %1 to %2 of the frame").arg(Node.BitOffset).arg(Node.BitOffset + Node.BitLength - 1));
    int index = 0;
    for (const TAdtsFieldNode& child : Node.Children) {
        auto* childItem = new QTreeWidgetItem(Item);
        // The counter restarts for each parent, so children 0, 2, 4 and so on of every node are
        // shaded.
        if (index++ % 2 == 0)
            childItem->setBackground(0, TFieldTreeView::GrayNodeColor());
        AddNodes(childItem, child, FrameBit);
    }
    // Applied after the children exist, since expanding an item with no children shows nothing.
    Item->setExpanded(Node.Expanded);
}

void CollectText(const QTreeWidgetItem* Item, QString& Text)
{
    // Nodes are not indented, so depth is lost in the copied text.
    Text += Item->text(0) + QLatin1String("\r\n");
    for (int i = 0; i < Item->childCount(); ++i)
        CollectText(Item->child(i), Text);
}

} // namespace

TFieldTreeView::TFieldTreeView(QWidget* Parent) : QTreeWidget(Parent)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(12);
    setFont(font);
    setColumnCount(1);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    // The column fits its longest text and does not stretch, so long field lines keep their full
    // width.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Current) { CurrentItemChanged(Current); });
}

void TFieldTreeView::ShowFrame(const Tadts_frame& Frame, const SharedReadStream& Stream, int64_t Offset)
{
    clear();
    // Loaded at most once: after the tracer reports it is loaded, a later SetDecoderFolder has no
    // effect on it.
    if (!FTracer.Loaded())
        FTracer.Load(FDecoderFolder.empty() ? LibraryFolder() : FDecoderFolder);
    auto* root = new QTreeWidgetItem();
    // The root sits at index 0 among top-level items, so it gets the shading its even index calls
    // for.
    root->setBackground(0, GrayNodeColor()); // first top-level node: even index
    addTopLevelItem(root);
    AddNodes(root, BuildDeepAdtsFieldTree(Frame, Stream, Offset, FTracer), 8 * Offset);
}

void TFieldTreeView::CurrentItemChanged(QTreeWidgetItem* Current)
{
    // A null current item, as after clear(), reports no field.
    if (Current)
        emit FieldSelected(ItemBitOffset(Current), ItemBitLength(Current));
    else
        emit FieldSelected(-1, 0);
}

int64_t TFieldTreeView::ItemBitOffset(const QTreeWidgetItem* Item)
{
    const QVariant value = Item->data(0, BitOffsetRole);
    // An item not filled by AddNodes has no stored offset and reports -1.
    return value.isValid() ? value.toLongLong() : -1;
}

int64_t TFieldTreeView::ItemBitLength(const QTreeWidgetItem* Item)
{
    // An item with no stored length gives 0.
    return Item->data(0, BitLengthRole).toLongLong();
}

QString TFieldTreeView::CopyText() const
{
    QString text;
    for (int i = 0; i < topLevelItemCount(); ++i)
        CollectText(topLevelItem(i), text);
    return text;
}

const QColor& TFieldTreeView::GrayNodeColor()
{
    // Built once, on the first call, and returned by reference.
    static const QColor gray(246, 246, 246);
    return gray;
}
