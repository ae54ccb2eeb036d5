#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

class TConnection;

// qa: a query with a replaceable text on the connection. Opening runs the
// text and holds every row it yields (the agency's files stay well under a
// few hundred thousand days, a few MB), so moving through the rows, the
// grid and the training run never go back to the database. It has one
// current row, which the grid shares.
class TQuery : public QObject {
    Q_OBJECT
public:
    explicit TQuery(TConnection &connection, QObject *parent = nullptr);

    void setText(const QString &text) { FText = text; }
    QString text() const { return FText; }
    // Runs the text and holds its rows, on the first row; raises the
    // database's message on failure and stays closed then.
    void open();
    void close();
    bool isOpen() const { return FOpen; }

    void first() { setRecNo(0); }
    void next(); // stays on the last row
    int recNo() const { return FRow; } // 0-based current row
    void setRecNo(int row);

    int rowCount() const { return FRowCount; }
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
    double fieldAsFloat(const QString &name) const { return fieldAsFloat(fieldIndex(name)); }

    void setDisplayWidth(const QString &field, int chars);
    int displayWidth(const QString &field) const;

signals:
    // Around every open and close, so a model over the rows can reset.
    void aboutToChangeRows();
    void rowsChanged();
    void currentRowChanged(int row);

private:
    struct Cell {
        std::uint32_t offset;
        std::int32_t length; // -1: NULL
    };
    void clearRows();

    TConnection &FConnection;
    QString FText;
    bool FOpen = false;
    int FRow = 0;
    QStringList FFields;
    int FRowCount = 0;
    std::vector<Cell> FCells; // row-major
    std::vector<char> FBytes; // every cell's text, one after another
    std::map<QString, int> FWidths;
};
