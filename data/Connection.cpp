#include "data/Connection.h"
#include "common/TavoError.h"

#include <sqlite3.h>

namespace {

QString databaseError(const char *why)
{
    return QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽｴﾗｰ: %1").arg(QString::fromUtf8(why ? why : "unknown"));
}

} // namespace

TConnection::~TConnection()
{
    // Every statement is finalised by its owner before the connection goes.
    if (FDb)
        sqlite3_close(FDb);
}

sqlite3 *TConnection::handle()
{
    if (FDb)
        return FDb;
    sqlite3 *db = nullptr;
    // One thread uses the connection: SQLite's locks around every call would
    // guard nothing.
    const int rc = sqlite3_open_v2(":memory:", &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE
                                       | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const QString why = databaseError(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw TavoError(why);
    }
    // Pages of 16 KB, set before the first table: a page's bookkeeping in
    // SQLite's cache and in the heap then weighs less against the rows it
    // holds than with the default 4 KB, and the database is all in memory.
    if (sqlite3_exec(db, "PRAGMA page_size = 16384", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString why = databaseError(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw TavoError(why);
    }
    FDb = db;
    return FDb;
}

QString TConnection::errorText() const { return databaseError(FDb ? sqlite3_errmsg(FDb) : "not connected"); }

void TConnection::execute(const QString &sql)
{
    TStatement statement(*this, sql);
    while (statement.step()) {
    }
}

bool TConnection::inTransaction() { return sqlite3_get_autocommit(handle()) == 0; }

TStatement::TStatement(TConnection &connection, const QString &sql)
    : FConnection(connection)
{
    sqlite3 *db = connection.handle();
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &FStmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(FStmt);
        throw TavoError(connection.errorText());
    }
    Q_ASSERT(FStmt); // every statement text of the program holds a statement
}

TStatement::~TStatement() { sqlite3_finalize(FStmt); }

void TStatement::bindInt(int index, std::int32_t value)
{
    if (sqlite3_bind_int(FStmt, index, value) != SQLITE_OK)
        throw TavoError(FConnection.errorText());
}

void TStatement::bindText(int index, std::string_view text)
{
    if (sqlite3_bind_text(FStmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) != SQLITE_OK)
        throw TavoError(FConnection.errorText());
}

bool TStatement::step()
{
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message belongs to the failed step; reset so the statement can run again.
    const QString why = FConnection.errorText();
    sqlite3_reset(FStmt);
    throw TavoError(why);
}

void TStatement::reset() { sqlite3_reset(FStmt); }

int TStatement::columnCount() const { return sqlite3_column_count(FStmt); }

QString TStatement::columnName(int col) const { return QString::fromUtf8(sqlite3_column_name(FStmt, col)); }

std::optional<std::string_view> TStatement::columnText(int col) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, col));
    if (!text) {
        if (sqlite3_column_type(FStmt, col) == SQLITE_NULL)
            return std::nullopt;
        throw TavoError(FConnection.errorText()); // out of memory converting the value
    }
    return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(FStmt, col)));
}

TTransaction::TTransaction(TConnection &connection)
    : FConnection(connection)
    , FRollback(connection, QStringLiteral("ROLLBACK"))
{
    connection.execute(QStringLiteral("BEGIN"));
}

TTransaction::~TTransaction()
{
    if (FDone)
        return;
    // Fails harmlessly when SQLite has already rolled back by itself.
    try {
        FRollback.step();
    } catch (const TavoError &) {
    }
}

void TTransaction::commit()
{
    FConnection.execute(QStringLiteral("COMMIT"));
    FDone = true;
}
