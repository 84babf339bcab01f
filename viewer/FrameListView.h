#pragma once
#include <functional>

#include <QStringList>
#include <QTableView>

// The frame list control: a report-style table that never scrolls by itself (the window of
// frames is moved by its owner), moves its selection as a native list does, and reports keys,
// clicks, resizes and dropped files to its owner. The owner's key handling runs before the
// list's own and never swallows the key.
class TFrameListView : public QTableView {
    Q_OBJECT
public:
    explicit TFrameListView(QWidget* Parent = nullptr);

    std::function<void(int Key)> OnKeyDown;
    std::function<void()> OnKeyUp;
    std::function<void()> OnMouseDown;
    std::function<void()> OnResize;
    std::function<void(const QStringList& FileNames)> OnFilesDropped;

    // Rows that fit completely at the current height.
    int VisibleRowCount() const;
    // The selected row, -1 when none.
    int SelectedRow() const;
    void SelectRow(int Row);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;
};
