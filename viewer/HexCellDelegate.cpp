/*
 * Gives each byte cell of the grid a two-character line editor that shows its text in upper case.
 * Enter commits and closes that editor, then calls OnEnter so the owner can move the cursor.
 */
#include "HexCellDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>

QWidget* THexCellDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(Parent);
    editor->setMaxLength(2);
    editor->setFrame(false);
    editor->setAlignment(Qt::AlignCenter);
    connect(editor, &QLineEdit::textEdited, editor, [editor](const QString& Text) {
        // setText puts the cursor at the end, so the position is saved and restored to let the
        // user keep typing where they were.
        const int cursor = editor->cursorPosition();
        editor->setText(Text.toUpper());
        editor->setCursorPosition(cursor);
    });
    return editor;
}

bool THexCellDelegate::eventFilter(QObject* Editor, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto* editor = qobject_cast<QWidget*>(Editor);
            emit commitData(editor);
            // NoHint leaves the view's current cell where it is, so the only move comes from
            // OnEnter.
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            if (OnEnter)
                OnEnter();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(Editor, Event);
}
