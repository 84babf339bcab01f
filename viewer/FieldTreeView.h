#pragma once
#include <QTreeWidget>

#include <string>

#include "AACUtils.h"
#include "RawDataBlockTracer.h"

class SharedReadStream;

// The field tree of the selected frame: group nodes in bold, every other sibling on a light
// grey background, in a fixed-pitch face. raw_data_block() is opened by the decoder's own parsers
// (loaded at run time); selecting a node tells which bits of the file it stands for.
class TFieldTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TFieldTreeView(QWidget* Parent = nullptr);

    // Clears the tree and builds the field tree of the frame at Offset of Stream.
    void ShowFrame(const Tadts_frame& Frame, const SharedReadStream& Stream, int64_t Offset);
    // Every node's text in tree order, expanded or not, each followed by "\r\n".
    QString CopyText() const;
    // The folder the decoder library is loaded from (the library folder unless set), ending in "/".
    void SetDecoderFolder(const std::string& Folder) { FDecoderFolder = Folder; }

    static const QColor& GrayNodeColor();
    // The file bits of an item (BitOffset -1 where the node has none).
    static int64_t ItemBitOffset(const QTreeWidgetItem* Item);
    static int64_t ItemBitLength(const QTreeWidgetItem* Item);

signals:
    // The file bits of the node selected now; BitOffset -1 when it stands for none.
    void FieldSelected(qint64 BitOffset, qint64 BitLength);

private:
    void CurrentItemChanged(QTreeWidgetItem* Current);

    TRawDataBlockTracer FTracer;
    std::string FDecoderFolder;
};
