#pragma once
#include <vector>

#include <QAbstractTableModel>

#include "CustomReport.h"

// The rows of the validation report list: "#", "Module", "Stream", "Type", "Message", with the
// row colour and message icon of each report type. Rows are only appended or cleared.
class TReportListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colNumber, colModule, colStream, colType, colMessage, ColumnCount };

    explicit TReportListModel(QObject* Parent = nullptr);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

    void Append(std::vector<TCustomReport> Lines);
    void Clear();
    const TCustomReport& Line(int Row) const { return FLines[std::size_t(Row)]; }

private:
    std::vector<TCustomReport> FLines;
};
