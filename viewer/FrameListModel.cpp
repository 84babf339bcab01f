/*
 * Table model of cached frames, one row per frame in seven columns. SetItemCount sets the row
 * count and repaints every row; cell text and row shading are read from the cache under its lock,
 * and rows past the cache's counts show empty cells. Static helpers give column captions, default
 * widths, offset text and offset parsing.
 */
#include "FrameListModel.h"

#include <QColor>

#include "LogDebugMessage.h"

namespace {

struct TColumnInfo {
    const char* Caption;
    int Width;
};

// Indexed by column number: captions and default widths in display order.
constexpr TColumnInfo Columns[TFrameListModel::ColumnCount] = {
    {"Offset", 125}, {"Length", 70}, {"ID", 70}, {"Layer", 50},
    {"Sampling Rate", 90}, {"Profile", 50}, {"Channel Configuration", 150},
};

} // namespace

TFrameListModel::TFrameListModel(TAACFrameCache& Cache, QObject* Parent)
    : QAbstractTableModel(Parent), FCache(Cache)
{
}

int TFrameListModel::rowCount(const QModelIndex& Parent) const
{
    // Flat table: a valid parent has no rows.
    return Parent.isValid() ? 0 : FItemCount;
}

int TFrameListModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : ColumnCount;
}

QVariant TFrameListModel::data(const QModelIndex& Index, int Role) const
{
    try {
        if (!Index.isValid())
            return {};
        if (Role == Qt::DisplayRole)
            return CellText(Index.row(), Index.column());
        if (Role == Qt::BackgroundRole) {
            std::lock_guard<std::mutex> lock(FCache.FAACFramesLock);
            // Rows whose parity equals the cache's gray mode are shaded: mode 1 shades odd rows.
            if (Index.row() % 2 == FCache.FListViewGrayItemsMode)
                return GrayRowColor();
        }
        return {};
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.ListView1Data call...");
        return {};
    }
}

QString TFrameListModel::CellText(int Row, int Column) const
{
    std::lock_guard<std::mutex> lock(FCache.FAACFramesLock);
    // Both cache counts bound the row, so a row count ahead of the cache gives blank cells.
    if (Row < 0 || Row >= FCache.FRowsCount || Row >= FCache.FAACFramesCount)
        return {};
    return ColumnText(FCache.FAACFrames[std::size_t(Row)], Column);
}

QVariant TFrameListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole)
        return ColumnCaption(Section);
    return QAbstractTableModel::headerData(Section, Orientation, Role);
}

// Signals only the difference (100 rows to 150 inserts rows 100..149), then marks every row
// changed, since cached frames under existing rows may differ.
void TFrameListModel::SetItemCount(int Count)
{
    if (Count < FItemCount) {
        beginRemoveRows({}, Count, FItemCount - 1);
        FItemCount = Count;
        endRemoveRows();
    } else if (Count > FItemCount) {
        beginInsertRows({}, FItemCount, Count - 1);
        FItemCount = Count;
        endInsertRows();
    }
    if (FItemCount > 0)
        emit dataChanged(index(0, 0), index(FItemCount - 1, ColumnCount - 1));
}

QString TFrameListModel::ColumnCaption(int Column)
{
    return Column >= 0 && Column < ColumnCount ? QString::fromLatin1(Columns[Column].Caption) : QString();
}

int TFrameListModel::DefaultColumnWidth(int Column)
{
    return Column >= 0 && Column < ColumnCount ? Columns[Column].Width : 0;
}

QString TFrameListModel::ColumnText(const TAACFramePosition& Frame, int Column)
{
    const Tadts_fixed_header& h = Frame.Frame.adts_fixed_header;
    switch (Column) {
    case colOffset: return FormatOffset(Frame.Offset);
    case colLength: return QString::number(Frame.Size);
    case colID: return QString::number(h.ID);
    case colLayer: return QString::number(h.layer);
    case colSamplingRate:
        return QString::fromStdString(GetAACSamplingFrequencyName(int32_t(h.sampling_frequency_index)));
    case colProfile: return QString::number(h.profile);
    case colChannelConfiguration:
        return QString::fromStdString(GetAACChannelConfigurationName(int32_t(h.channel_configuration)));
    default: return {};
    }
}

QString TFrameListModel::FormatOffset(int64_t Offset)
{
    // Sixteen zero-padded uppercase digits; toUpper also turns the prefix into "0X", so it is put
    // back: 255 gives "0x00000000000000FF".
    return QStringLiteral("0x%1").arg(qulonglong(Offset), 16, 16, QLatin1Char('0')).toUpper().replace(0, 2, "0x");
}

bool TFrameListModel::ParseOffset(const QString& Text, int64_t& Offset)
{
    // Needs the lowercase "0x" prefix and at least one digit; the rest is read as base 16.
    if (!Text.startsWith(QLatin1String("0x")) || Text.size() < 3)
        return false;
    bool ok = false;
    const qulonglong value = Text.mid(2).toULongLong(&ok, 16);
    if (!ok)
        return false;
    Offset = int64_t(value);
    return true;
}

const QColor& TFrameListModel::GrayRowColor()
{
    static const QColor gray(240, 240, 240);
    return gray;
}
