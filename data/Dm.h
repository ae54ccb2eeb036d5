#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QString>

#include <map>
#include <vector>

struct sqlite3;

// The view over the observation table: a query text that opens, closes and
// has one current row, which the grid shares.
class TQuery : public QObject {
    Q_OBJECT
public:
    explicit TQuery(QObject *parent = nullptr);

    void setText(const QString &text) { FText = text; }
    QString text() const { return FText; }
    // Opens the text on the connection; raises the database's message on failure.
    void open(const QSqlDatabase &db);
    void close();
    bool isOpen() const { return FOpen; }

    void first();
    void next(); // stays on the last row
    int recNo() const { return FRow; } // 0-based current row
    void setRecNo(int row);
    int rowCount(); // fetches every row

    // The value of a column of the current row, looked up by name
    // regardless of case, as a decimal number. Empty or non-numeric text
    // raises a conversion error.
    double fieldAsFloat(const QString &name);

    void setDisplayWidth(const QString &field, int chars);
    int displayWidth(const QString &field) const;

    QSqlQueryModel *model() { return &FModel; }

signals:
    void currentRowChanged(int row);

private:
    QString FText;
    QSqlQueryModel FModel;
    bool FOpen = false;
    int FRow = 0;
    std::map<QString, int> FWidths;
};

// One day of the table, read as numbers for training.
struct ObservationRow {
    double dy;
    double dm;
    double dd;
    double tavoh;
};

// The data module: the connection csq to a private in-memory SQLite
// database, the view qa over the table tavo and dsa, what the grid shows.
class Tdm : public QObject {
    Q_OBJECT
public:
    explicit Tdm(QObject *parent = nullptr);
    ~Tdm() override;

    static const QString createStatement;
    static const QString viewStatement;
    static const QString deleteStatement;
    static const QString insertStatement;

    // Runs one statement on csq (connecting first if needed); every database
    // error is raised with the database's message.
    void execute(const QString &sql);
    // Create the table if it does not exist.
    void createTable();
    // Close, replace and reopen the view, then set the display widths.
    void openView();

    // The rows of the view in CNT order as numbers, read once.
    std::vector<ObservationRow> readRows();

    // The raw SQLite handle of csq, for the bulk insert of the import.
    sqlite3 *handle();

    QSqlDatabase csq;
    TQuery qa;
    QSqlQueryModel *dsa;

private:
    void connect();
    // Raises an error unless Qt's driver and this program run the same SQLite.
    void checkSameSqlite();
    bool FSameSqlite = false;
};

// "データベースエラー: " and SQLite's own message for the last failure on db.
QString databaseErrorText(sqlite3 *db);

// The data module of the running program.
extern Tdm *dm;
