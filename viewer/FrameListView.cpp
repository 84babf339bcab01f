/*
 * Turns a QTableView into a non-editable, single-row report list with a hidden row header and
 * fixed-height rows, and reports keys, clicks, resizes and dropped local files through optional
 * callbacks. Key presses reach OnKeyDown before the table handles them, while releases, presses
 * and resizes are reported after the base handler. Paging and Home/End are replaced in moveCursor,
 * which pages by VisibleRowCount, and that count comes from the fixed row height set here.
 */
#include "FrameListView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

TFrameListView::TFrameListView(QWidget* Parent) : QTableView(Parent)
{
    // The narrow face of a native report list, so the default column widths hold their texts.
    QFont listFont(QStringLiteral("Arial"));
    listFont.setStyleHint(QFont::SansSerif);
    listFont.setPixelSize(11);
    setFont(listFont);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed row height, the font height plus 6 pixels, is the size VisibleRowCount divides by.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
}

int TFrameListView::VisibleRowCount() const
{
    const int rowHeight = verticalHeader()->defaultSectionSize();
    // Integer division counts only whole rows: 205 pixels with 20-pixel rows gives 10, and a zero
    // row height gives 0.
    return rowHeight > 0 ? std::max(0, viewport()->height() / rowHeight) : 0;
}

int TFrameListView::SelectedRow() const
{
    const QModelIndex current = currentIndex();
    // A current index is not enough, because the row must also be selected, so a cleared selection
    // yields -1.
    if (!current.isValid() || !selectionModel() || !selectionModel()->isRowSelected(current.row(), {}))
        return -1;
    return current.row();
}

void TFrameListView::SelectRow(int Row)
{
    if (!model() || Row < 0 || Row >= model()->rowCount())
        return;
    setCurrentIndex(model()->index(Row, 0));
    selectRow(Row);
}

void TFrameListView::keyPressEvent(QKeyEvent* Event)
{
    if (OnKeyDown)
        OnKeyDown(Event->key());
    QTableView::keyPressEvent(Event);
}

void TFrameListView::keyReleaseEvent(QKeyEvent* Event)
{
    QTableView::keyReleaseEvent(Event);
    // Auto-repeat releases are skipped, so OnKeyUp fires once when a held key is let go.
    if (OnKeyUp && !Event->isAutoRepeat())
        OnKeyUp();
}

void TFrameListView::mousePressEvent(QMouseEvent* Event)
{
    // The base handler runs first, so the selection already follows the click when OnMouseDown
    // runs.
    QTableView::mousePressEvent(Event);
    if (OnMouseDown)
        OnMouseDown();
}

void TFrameListView::resizeEvent(QResizeEvent* Event)
{
    QTableView::resizeEvent(Event);
    if (OnResize)
        OnResize();
}

void TFrameListView::dragEnterEvent(QDragEnterEvent* Event)
{
    if (Event->mimeData()->hasUrls())
        Event->acceptProposedAction();
}

void TFrameListView::dragMoveEvent(QDragMoveEvent* Event)
{
    if (Event->mimeData()->hasUrls())
        Event->acceptProposedAction();
}

void TFrameListView::dropEvent(QDropEvent* Event)
{
    QStringList names;
    // Remote URLs are left out; the drop is accepted anyway, but the callback only runs with at
    // least one local file.
    for (const QUrl& url : Event->mimeData()->urls())
        if (url.isLocalFile())
            names << url.toLocalFile();
    Event->acceptProposedAction();
    if (OnFilesDropped && !names.isEmpty())
        OnFilesDropped(names);
}

// The rows always fit, so paging and Home/End move between the first and the last row, as a
// native report list does.
QModelIndex TFrameListView::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers)
{
    if (!model() || model()->rowCount() == 0)
        return {};
    const int last = model()->rowCount() - 1;
    const int current = currentIndex().isValid() ? currentIndex().row() : 0;
    // Each page is at least one row. With row 5 current, 10 visible rows and a last row of 12,
    // PageDown gives 12 and PageUp gives 0.
    const int rows = std::max(1, VisibleRowCount());
    switch (Action) {
    case MoveHome: return model()->index(0, 0);
    case MoveEnd: return model()->index(last, 0);
    case MovePageUp: return model()->index(std::max(0, current - rows), 0);
    case MovePageDown: return model()->index(std::min(last, current + rows), 0);
    default: return QTableView::moveCursor(Action, Modifiers);
    }
}
