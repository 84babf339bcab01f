#pragma once
#include <QTreeWidget>

#include "AACUtils.h"

// The field tree of the selected frame: group nodes in bold, every other sibling on a light
// grey background, in a fixed-pitch face.
class TFieldTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TFieldTreeView(QWidget* Parent = nullptr);

    // Clears the tree and builds the header's field tree.
    void ShowFrame(const Tadts_frame& Frame);
    // Every node's text in tree order, expanded or not, each followed by "\r\n".
    QString CopyText() const;

    static const QColor& GrayNodeColor();
};
