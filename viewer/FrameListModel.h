#pragma once
#include <QAbstractTableModel>
#include <QString>

#include "AACFrameCache.h"

// The frame list as a virtual table: it holds no rows of its own, only an item count; every
// cell is produced from the frame cache when it is drawn.
class TFrameListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colOffset, colLength, colID, colLayer, colSamplingRate, colProfile, colChannelConfiguration, ColumnCount };

    explicit TFrameListModel(TAACFrameCache& Cache, QObject* Parent = nullptr);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

    // Changes the item count keeping the selection on the rows that stay, and redraws every row.
    void SetItemCount(int Count);
    int ItemCount() const { return FItemCount; }

    static QString ColumnCaption(int Column);
    static int DefaultColumnWidth(int Column);
    static QString ColumnText(const TAACFramePosition& Frame, int Column);
    static QString FormatOffset(int64_t Offset);
    // Parses an offset text back ("0x" and hexadecimal digits); false for anything else.
    static bool ParseOffset(const QString& Text, int64_t& Offset);

    static const QColor& GrayRowColor();

private:
    QString CellText(int Row, int Column) const;

    TAACFrameCache& FCache;
    int FItemCount = 0;
};
