#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class TConnection;

// One prepared statement of a connection: bind, step, reset. Every database
// failure is raised as "ﾃﾞｰﾀﾍﾞｰｽｴﾗｰ: " with SQLite's own message.
class TStatement {
public:
    TStatement(TConnection &connection, const QString &sql);
    ~TStatement();
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    // Parameters are numbered from 1. A text must outlive the next step.
    void bindInt(int index, std::int32_t value);
    void bindText(int index, std::string_view text);
    // One step: true while it yields a row, false once it is done.
    bool step();
    // Back to the start, bindings kept; a failure of the last step is raised
    // by step() already.
    void reset();

    int columnCount() const;
    QString columnName(int col) const;
    // The column's text in the current row, or nothing for NULL; valid until
    // the next step.
    std::optional<std::string_view> columnText(int col) const;

private:
    TConnection &FConnection;
    sqlite3_stmt *FStmt = nullptr;
};

// csq: the connection to a private in-memory SQLite database, the only
// owner of the database for the life of the process. It connects by itself
// when the first statement runs.
class TConnection {
public:
    TConnection() = default;
    ~TConnection();
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    // Executes one statement and commits it: outside a transaction SQLite
    // commits every statement by itself; inside one, its commit is the
    // transaction's. Raises the database's message on failure.
    void execute(const QString &sql);
    // Whether a transaction is open: a failed statement may have ended one.
    bool inTransaction();

private:
    friend class TStatement;
    friend struct ConnectionTestAccess; // fault injection in tests
    sqlite3 *handle();
    // "ﾃﾞｰﾀﾍﾞｰｽｴﾗｰ: " and SQLite's message for the last failure.
    QString errorText() const;

    sqlite3 *FDb = nullptr;
};

// A transaction that rolls back unless committed. The ROLLBACK is prepared
// before the transaction begins: preparing takes memory, and running out of
// memory is one of the failures it undoes.
class TTransaction {
public:
    explicit TTransaction(TConnection &connection);
    ~TTransaction();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

    void commit();

private:
    TConnection &FConnection;
    TStatement FRollback;
    bool FDone = false;
};
