#pragma once

// Reading the store back in tests, through SQLite itself rather than the
// view under test.

#include "data/Dm.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <sqlite3.h>

// The friend seam of the connection: its SQLite handle, for reading the
// store independently and for injecting faults.
struct ConnectionTestAccess {
    static sqlite3 *handle(TConnection &c) { return c.handle(); }
    static bool connected(const TConnection &c) { return c.FDb != nullptr; }
};

inline sqlite3 *sqliteOf(Tdm &dm) { return ConnectionTestAccess::handle(dm.csq); }

// The rows of a query, fields joined by "|", NULL shown as "<null>".
inline QStringList queryRows(Tdm &dm, const QString &sql)
{
    sqlite3 *db = sqliteOf(dm);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        qFatal("cannot read the store: %s: %s", text.constData(), sqlite3_errmsg(db));
    QStringList rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList fields;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            fields << (text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, i)) : QStringLiteral("<null>"));
        }
        rows << fields.join(QLatin1Char('|'));
    }
    sqlite3_finalize(stmt);
    return rows;
}

// The table's rows in insertion order: "1|2024|7|1|294|<null>".
inline QStringList tableRows(Tdm &dm)
{
    return queryRows(dm, "select cnt, dy, dm, dd, tavoh, tyo from tavo order by rowid");
}

// What the grid shows: every row of the data source, fields joined by "|".
inline QStringList gridRows(const QAbstractItemModel &model)
{
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < model.columnCount(); ++c)
            fields << model.index(r, c).data().toString();
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

// Every row the view can show, as a user scrolling to its end would see it.
inline int viewRowCount(Tdm &dm)
{
    dm.qa.fetchAll();
    return dm.qa.rowCount();
}

// Everything a failed import must leave as it was.
struct StoreState {
    QStringList rows;   // every column with its storage class, in insertion order
    QStringList schema; // tables, views and triggers
    bool viewOpen = false;
    QStringList view;   // the rows the grid shows
};

inline StoreState stateOf(Tdm &dm)
{
    StoreState s;
    s.rows = queryRows(dm, "select cnt, typeof(cnt), dy, dm, dd, tavoh, typeof(tavoh), tyo from tavo order by rowid");
    s.schema = queryRows(dm, "select type, name, sql from sqlite_master order by name");
    s.viewOpen = dm.qa.isOpen();
    if (s.viewOpen) {
        dm.qa.fetchAll();
        s.view = gridRows(dm.dsa);
    }
    return s;
}
