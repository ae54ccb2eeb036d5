#pragma once

// The 読込ﾃﾞｰﾀ tab's grid: the table, its row indicator and its columns.

#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QStringList>
#include <QTableView>

// The grid's row indicator, as the platform's data grid draws it: a narrow
// column beside the rows, present while the grid is empty, with a marker on
// the current row and never the model's row titles.
class TRowIndicator : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kWidth = 11;
    explicit TRowIndicator(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

// The data grid: the row indicator beside its rows, and rows that scroll
// whole, so none is ever cut under the titles.
class TGrid : public QTableView {
    Q_OBJECT
public:
    explicit TGrid(QWidget *parent = nullptr);

protected:
    // Shift+Tab on the first cell, or with no cell current, leaves the grid
    // for the control before it; elsewhere Tab and Shift+Tab move by cells.
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void alignTopRow();
};

// The grid's columns over the view: their titles and alignments. The cells'
// flags are the data source's (read-only, TDataSource::flags).
class TGridModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit TGridModel(QObject *parent = nullptr);
    static const QStringList titles;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;
};
