#pragma once

#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/Query.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

// One day of the table, read as numbers for training: six bytes, because
// the training run and its check hold every row at once. The import sees
// to the ranges: a four-digit year, a real date, tenths of a degree
// between -900 and 600.
struct ObservationRow {
    std::int16_t dy;
    std::int8_t dm;
    std::int8_t dd;
    std::int16_t tavoh; // tenths of a degree
};

// The data module: the connection csq to a private in-memory SQLite
// database, the view qa over the table tavo and dsa, what the grid shows.
// Its statements are the program's only SQL.
class Tdm : public QObject {
    Q_OBJECT
public:
    explicit Tdm(QObject *parent = nullptr);

    static const QString createStatement;
    // The view's order, kept by an index made with the table: the view
    // reads its rows in CNT order without sorting the table first.
    static const QString indexStatement;
    static const QString viewStatement;
    static const QString deleteStatement;
    static const QString insertStatement;
    // insertStatement for insertBatch records at once, their values bound in
    // the same order one record after the other.
    static constexpr int insertBatch = 64;
    static const QString insertBatchStatement;

    // Create the table and its index if they do not exist.
    void createTable();
    // Close, replace and reopen the view, then set the display widths.
    void openView();

    // The rows of the open view in CNT order as numbers, read once, without
    // the view holding them; its rows, its current row and the grid are left
    // as they were. expectedRows, when known, sizes the result at once.
    std::vector<ObservationRow> readRows(std::size_t expectedRows = 0);

    TConnection csq;
    TQuery qa;
    TDataSource dsa;
};

// The data module of the running program.
extern Tdm *dm;
