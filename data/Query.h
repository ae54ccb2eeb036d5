#pragma once

#include "data/Connection.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// qa: a query with a replaceable text on the connection. Opening runs the
// text and fetches its first rows; the rest follow as they are asked for
// (moving on, the grid scrolling), and every row fetched is held, so the
// grid never goes back to the database for a row. An import of 100 years
// thus refreshes the view without reading 36,525 rows that nobody looks at
// yet. A reader of every row (the training run) walks them without the view
// holding them. It has one current row, which the grid shares.
class TQuery : public QObject {
    Q_OBJECT
public:
    explicit TQuery(TConnection &connection, QObject *parent = nullptr);

    void setText(const QString &text) { FText = text; }
    // Runs the text and holds its rows, on the first row; raises the
    // database's message on failure and stays closed then.
    void open();
    void close();
    bool isOpen() const { return FOpen; }

    void first() { setRecNo(0); }
    void next(); // stays on the last row
    int recNo() const { return FRow; } // 0-based current row
    // Moves to a row, fetching up to it; a row past the end moves to the last.
    void setRecNo(int row);

    // The rows fetched so far.
    int rowCount() const { return FRowCount; }
    bool canFetchMore() const { return FStatement != nullptr; }
    // Fetches the next block of rows, or every row left. A database failure
    // is raised and ends the fetching; the rows held stay.
    void fetchMore();
    void fetchAll();
    int fieldCount() const { return static_cast<int>(FFields.size()); }
    QString fieldName(int col) const { return FFields.at(col); }
    // The column of a field, looked up by name regardless of case; raises
    // when the view has no such field.
    int fieldIndex(const QString &name) const;
    // The text of a field of a row as stored, or nothing for NULL.
    std::optional<std::string_view> value(int row, int col) const;
    // A field of the current row as a decimal number ("98" -> 98.0,
    // "-15" -> -15.0); NULL, empty or other text raises a conversion error.
    double fieldAsFloat(int col) const;

    // One row of a walk: its fields, valid while the walk is at it.
    class WalkRow {
    public:
        // A field as fieldAsFloat reads it.
        double asFloat(int col) const;

    private:
        friend class TQuery;
        WalkRow(const TStatement &statement, const QStringList &fields)
            : FStatement(statement)
            , FFields(fields)
        {
        }
        const TStatement &FStatement;
        const QStringList &FFields;
        int FNumber = 0;
    };
    // Runs the open view's text once more and hands every row to `row`, in
    // order, without holding any: a reader that wants every row once (the
    // training run) leaves the view's rows, its cursor and the grid as they
    // are. Raises the database's message, or what `row` raises.
    void walk(const std::function<void(const WalkRow &)> &row) const;

    void setDisplayWidth(const QString &field, int chars);
    int displayWidth(const QString &field) const;

signals:
    // Around every open and close, so a model over the rows can reset.
    void aboutToChangeRows();
    void rowsChanged();
    // Around rows fetched onto the end (rows first..last, 0-based).
    void aboutToAppendRows(int first, int last);
    void rowsAppended();
    void currentRowChanged(int row);

private:
    struct Cell {
        std::uint32_t offset;
        std::int32_t length; // -1: NULL
    };
    void clearRows();
    void fetch(int rows);

    TConnection &FConnection;
    std::unique_ptr<TStatement> FStatement; // while rows are left to fetch
    QString FText;
    bool FOpen = false;
    int FRow = 0;
    QStringList FFields;
    int FRowCount = 0;
    std::vector<Cell> FCells; // row-major
    std::vector<char> FBytes; // every cell's text, one after another
    std::map<QString, int> FWidths;
};
