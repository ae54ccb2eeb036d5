#pragma once

#include <QAbstractTableModel>

class TQuery;

// dsa: the rows of the view qa as a read-only item model, for the grid. It
// reads what qa holds, resets whenever qa opens or closes and grows as qa
// fetches.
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
    // The view fetches its rows as the grid scrolls to them.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // A fetch asked for by the grid failed: the message to show. Queued, so
    // no box opens in the middle of the grid's layout or painting.
    void fetchFailed(const QString &message);

private:
    TQuery &FQuery;
};
