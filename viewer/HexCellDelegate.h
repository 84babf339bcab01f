#pragma once
#include <functional>

#include <QStyledItemDelegate>

// Edits one byte cell of the frame hex editor: at most two characters, shown in upper case.
// Enter commits the cell and reports itself through OnEnter, so the editor can move on.
class THexCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    std::function<void()> OnEnter;

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

protected:
    bool eventFilter(QObject* Editor, QEvent* Event) override;
};
