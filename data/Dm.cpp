#include "data/Dm.h"
#include "common/TavoError.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

Tdm *dm = nullptr;

const QString Tdm::createStatement = QStringLiteral(
    "Create table if not exists   tavo  (  CNT Integer,  DY  varchar(4),  DM  varchar(2),  DD  varchar(2),  "
    "TAVOH varchar(4),  TYO varchar(20)  ) ");
const QString Tdm::viewStatement = QStringLiteral(" select CNT, DY, DM, DD, TAVOH, TYO from tavo order by CNT ");
const QString Tdm::deleteStatement = QStringLiteral(" delete from tavo ");
// The one record statement: its five values are always bound, never spliced in.
const QString Tdm::insertStatement =
    QStringLiteral(" insert into tavo (cnt, dy, dm, dd, tavoh) values ( ?, ?, ?, ?, ? ) ");

namespace {

QString databaseError(const QString &why) { return QStringLiteral("データベースエラー: %1").arg(why); }

QString databaseError(const QSqlError &e) { return databaseError(e.text()); }

// The number a column's text holds. The import stores whole numbers, read
// here without any locale; a decimal text (edited by hand) still converts.
std::optional<double> decimalNumber(std::string_view s)
{
    if (s.empty() || s.front() == ' ' || s.back() == ' ')
        return std::nullopt;
    std::int64_t whole = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), whole);
    if (ec == std::errc() && end == s.data() + s.size())
        return static_cast<double>(whole);
    bool ok = false;
    const double v = QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size())).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

struct DisplayWidth {
    const char *field;
    int chars;
};
constexpr DisplayWidth kDisplayWidths[] = {
    {"CNT", 5}, {"DY", 5}, {"DM", 3}, {"DD", 3}, {"TAVOH", 3}, {"TYO", 12},
};

} // namespace

TQuery::TQuery(QObject *parent)
    : QObject(parent)
{
    FText = QStringLiteral("select cnt, dy, dm, dd, tavoh, tyo\nfrom tavo\norder by cnt\n\n");
}

void TQuery::open(const QSqlDatabase &db)
{
    FModel.setQuery(FText, db);
    if (FModel.lastError().isValid()) {
        const QSqlError e = FModel.lastError();
        FModel.clear();
        throw TavoError(databaseError(e));
    }
    FOpen = true;
    setRecNo(0);
}

void TQuery::close()
{
    FModel.clear();
    FOpen = false;
    FRow = 0;
}

void TQuery::setRecNo(int row)
{
    FRow = row;
    emit currentRowChanged(FRow);
}

void TQuery::first() { setRecNo(0); }

void TQuery::next()
{
    if (FRow + 1 < rowCount())
        setRecNo(FRow + 1);
}

int TQuery::rowCount()
{
    while (FModel.canFetchMore())
        FModel.fetchMore();
    return FModel.rowCount();
}

double TQuery::fieldAsFloat(const QString &name)
{
    const QSqlRecord rec = FModel.record(FRow);
    const int col = rec.indexOf(name);
    if (col < 0)
        throw TavoError(QStringLiteral("列「%1」がありません").arg(name));
    const QString text = rec.value(col).toString();
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        throw TavoError(QStringLiteral("「%1」は数値ではありません（列 %2）").arg(text, name));
    return v;
}

void TQuery::setDisplayWidth(const QString &field, int chars) { FWidths[field.toUpper()] = chars; }

int TQuery::displayWidth(const QString &field) const
{
    const auto it = FWidths.find(field.toUpper());
    return it == FWidths.end() ? 0 : it->second;
}

Tdm::Tdm(QObject *parent)
    : QObject(parent)
    , dsa(qa.model())
{
    static std::atomic<int> serial{0};
    // A connection of its own, so several modules (tests) never share a database.
    csq = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tavo-csq-%1").arg(++serial));
    csq.setDatabaseName(QStringLiteral(":memory:"));
}

Tdm::~Tdm()
{
    qa.close();
    const QString name = csq.connectionName();
    csq.close();
    csq = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

void Tdm::connect()
{
    if (csq.isOpen())
        return;
    if (!csq.open())
        throw TavoError(databaseError(csq.lastError()));
}

void Tdm::execute(const QString &sql)
{
    connect();
    QSqlQuery q(csq);
    if (!q.exec(sql))
        throw TavoError(databaseError(q.lastError()));
}

void Tdm::createTable() { execute(createStatement); }

void Tdm::openView()
{
    connect();
    qa.close();
    qa.setText(viewStatement);
    // Widths first: the grid sizes its columns when the view reports the reset.
    for (const DisplayWidth &w : kDisplayWidths)
        qa.setDisplayWidth(QString::fromLatin1(w.field), w.chars);
    qa.open(csq);
}

std::vector<ObservationRow> Tdm::readRows()
{
    // Straight from SQLite: these are the training run's only reads, and the
    // per-value conversions of the Qt layer would cost more than the reading.
    sqlite3 *db = handle();
    sqlite3_stmt *raw = nullptr;
    const QByteArray sql = viewStatement.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
        throw TavoError(databaseErrorText(db));
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, &sqlite3_finalize);

    // Columns of the view by name, regardless of case.
    const char *names[4] = {"dy", "dm", "dd", "tavoh"};
    int cols[4] = {-1, -1, -1, -1};
    for (int c = 0; c < sqlite3_column_count(raw); ++c) {
        for (int i = 0; i < 4; ++i) {
            if (sqlite3_stricmp(sqlite3_column_name(raw, c), names[i]) == 0)
                cols[i] = c;
        }
    }

    std::vector<ObservationRow> rows;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        double v[4];
        for (int i = 0; i < 4; ++i) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(raw, cols[i]));
            const std::string_view s(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(raw, cols[i])));
            const std::optional<double> number = decimalNumber(s);
            if (!number) {
                throw TavoError(QStringLiteral("%1 行目の %2「%3」は数値ではありません")
                                    .arg(rows.size() + 1)
                                    .arg(QString::fromLatin1(names[i]), QString::fromUtf8(s.data(), qsizetype(s.size()))));
            }
            v[i] = *number;
        }
        rows.push_back({v[0], v[1], v[2], v[3]});
    }
    if (rc != SQLITE_DONE)
        throw TavoError(databaseErrorText(db));
    return rows;
}

QString databaseErrorText(sqlite3 *db) { return databaseError(QString::fromUtf8(sqlite3_errmsg(db))); }

sqlite3 *Tdm::handle()
{
    connect();
    const QVariant v = csq.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw TavoError(QStringLiteral("SQLite の接続を取得できません"));
    if (!FSameSqlite)
        checkSameSqlite();
    return *static_cast<sqlite3 *const *>(v.data());
}

void Tdm::checkSameSqlite()
{
    // The handle is only usable through this program's SQLite if Qt's driver
    // runs that very library; a driver with a copy of its own (as in Qt's
    // installers for Windows and macOS) would be handed a foreign structure.
    QSqlQuery q(csq);
    if (!q.exec(QStringLiteral("select sqlite_version(), sqlite_source_id()")) || !q.next())
        throw TavoError(databaseError(q.lastError()));
    const QString driverVersion = q.value(0).toString();
    const QString driverSource = q.value(1).toString();
    const QString ownVersion = QString::fromLatin1(sqlite3_libversion());
    if (driverVersion != ownVersion || driverSource != QString::fromLatin1(sqlite3_sourceid())) {
        throw TavoError(QStringLiteral("Qt の SQLite ドライバーが使う SQLite（%1）と、このプログラムが使う SQLite（%2）が"
                                       "違うため、データを扱えません。SQLite ドライバーをシステムの SQLite で"
                                       "ビルドした Qt を使ってください。")
                            .arg(driverVersion, ownVersion));
    }
    FSameSqlite = true;
}
