#pragma once

#include <QAbstractTableModel>

class TQuery;

// dsa: the rows of the view qa as a read-only item model, for the grid. It
// reads what qa holds and resets whenever qa opens or closes.
class TDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSource(TQuery &query, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // The field's text; nothing for NULL.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Horizontal: the field names of the view.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    TQuery &FQuery;
};
