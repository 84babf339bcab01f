/*
 * Serves the stored report lines to Qt views as a flat five-column table. data maps each column to
 * text built from the report's fields, and the report type picks the row background, the text
 * colour and the icon in the number column. Append adds a batch at the end between beginInsertRows
 * and endInsertRows, and Clear empties the model with a reset, so attached views stay in step with
 * FLines.
 */
#include "ReportListModel.h"

#include <QApplication>
#include <QColor>
#include <QStyle>

#include "QuovaControlInterface.h"
#include "ValidationModuleUtils.h"

TReportListModel::TReportListModel(QObject* Parent) : QAbstractTableModel(Parent) {}

int TReportListModel::rowCount(const QModelIndex& Parent) const
{
    // Only the invisible root has children; any valid parent gets zero rows, as a flat table
    // needs.
    return Parent.isValid() ? 0 : int(FLines.size());
}

int TReportListModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : ColumnCount;
}

QVariant TReportListModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= rowCount())
        return {};
    const TCustomReport& line = FLines[std::size_t(Index.row())];
    if (Role == Qt::DisplayRole) {
        switch (Index.column()) {
        // The number shown is the row position plus one, not a value stored in the report.
        case colNumber: return Index.row() + 1;
        case colModule: return QString::fromStdString(GetValidationModuleName(uint32_t(line.Module)));
        case colStream: return QString::fromStdString(GetStreamIDText(line.StreamID));
        case colType: return QString::fromStdString(GetReportTypeName(line.ReportType));
        case colMessage: return QString::fromStdString(line.ReportMessage);
        default: return {};
        }
    }
    if (Role == Qt::BackgroundRole) {
        switch (line.ReportType) {
        case REPORT_TYPE_INFO: return QColor(247, 247, 255);
        case REPORT_TYPE_WARNING: return QColor(255, 255, 204);
        case REPORT_TYPE_ERROR: return QColor(255, 204, 204);
        default: return {};
        }
    }
    // Black is forced only for types from REPORT_TYPE_INFO to REPORT_TYPE_ERROR, the ones with a
    // background colour; other types keep the style's text colour.
    if (Role == Qt::ForegroundRole && line.ReportType >= REPORT_TYPE_INFO && line.ReportType <= REPORT_TYPE_ERROR)
        return QColor(Qt::black); // readable on the light row colours under a dark theme too
    if (Role == Qt::DecorationRole && Index.column() == colNumber) {
        switch (line.ReportType) {
        case REPORT_TYPE_INFO: return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
        case REPORT_TYPE_WARNING: return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        case REPORT_TYPE_ERROR: return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
        default: return {};
        }
    }
    if (Role == Qt::TextAlignmentRole && Index.column() == colNumber)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TReportListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return {};
    static const char* const captions[ColumnCount] = {"#", "Module", "Stream", "Type", "Message"};
    return Section >= 0 && Section < ColumnCount ? QString::fromLatin1(captions[Section]) : QVariant();
}

void TReportListModel::Append(std::vector<TCustomReport> Lines)
{
    // An empty batch returns early, because beginInsertRows would be given a last row below the
    // first.
    if (Lines.empty())
        return;
    const int first = rowCount();
    // Example: with 3 rows and a batch of 2, rows 3 to 4 are announced before the vector grows.
    beginInsertRows(QModelIndex(), first, first + int(Lines.size()) - 1);
    FLines.insert(FLines.end(), std::make_move_iterator(Lines.begin()), std::make_move_iterator(Lines.end()));
    endInsertRows();
}

void TReportListModel::Clear()
{
    beginResetModel();
    FLines.clear();
    endResetModel();
}
