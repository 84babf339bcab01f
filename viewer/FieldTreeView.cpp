#include "FieldTreeView.h"

#include <QHeaderView>

#include "AdtsFieldTree.h"

namespace {

void AddNodes(QTreeWidgetItem* Item, const TAdtsFieldNode& Node)
{
    const QString text = QString::fromStdString(Node.Text);
    Item->setText(0, text);
    if (text.contains(QLatin1String("()"))) {
        QFont bold = Item->font(0);
        bold.setBold(true);
        Item->setFont(0, bold);
    }
    int index = 0;
    for (const TAdtsFieldNode& child : Node.Children) {
        auto* childItem = new QTreeWidgetItem(Item);
        if (index++ % 2 == 0)
            childItem->setBackground(0, TFieldTreeView::GrayNodeColor());
        AddNodes(childItem, child);
    }
    Item->setExpanded(Node.Expanded);
}

void CollectText(const QTreeWidgetItem* Item, QString& Text)
{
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
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
}

void TFieldTreeView::ShowFrame(const Tadts_frame& Frame)
{
    clear();
    auto* root = new QTreeWidgetItem();
    root->setBackground(0, GrayNodeColor()); // first top-level node: even index
    addTopLevelItem(root);
    AddNodes(root, BuildAdtsFieldTree(Frame));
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
    static const QColor gray(246, 246, 246);
    return gray;
}
