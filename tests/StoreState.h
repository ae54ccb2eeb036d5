#pragma once

// Reading the store back in tests, independently of the import.

#include "data/Dm.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// The rows of a query, fields joined by "|", NULL shown as "<null>".
inline QStringList queryRows(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("cannot read the store: %s", qPrintable(sql));
    QStringList rows;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

// The table's rows in insertion order: "1|2024|7|1|294|<null>".
inline QStringList tableRows(Tdm &dm)
{
    return queryRows(dm.csq, QStringLiteral("select cnt, dy, dm, dd, tavoh, tyo from tavo order by rowid"));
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
    s.rows = queryRows(dm.csq, QStringLiteral("select cnt, typeof(cnt), dy, dm, dd, tavoh, typeof(tavoh), tyo "
                                              "from tavo order by rowid"));
    s.schema = queryRows(dm.csq, QStringLiteral("select type, name, sql from sqlite_master order by name"));
    s.viewOpen = dm.qa.isOpen();
    if (s.viewOpen) {
        const int n = dm.qa.rowCount();
        for (int r = 0; r < n; ++r) {
            const QSqlRecord rec = dm.qa.model()->record(r);
            QStringList fields;
            for (int i = 0; i < rec.count(); ++i)
                fields << rec.value(i).toString();
            s.view << fields.join(QLatin1Char('|'));
        }
    }
    return s;
}
