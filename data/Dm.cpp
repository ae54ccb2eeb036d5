/*
 * Holds the program's SQL and sets up the data module. This covers the table with its CNT index,
 * the view's select, and the delete and inserts that an import runs. openView rebuilds the view qa
 * with its display widths. readRows runs the view's statement a second time to turn every row into
 * small numbers, leaving the rows that qa holds untouched.
 */
#include "data/Dm.h"
#include "common/TavoError.h"

Tdm *dm = nullptr;

const QString Tdm::createStatement = QStringLiteral(
    "Create table if not exists   tavo  (  CNT Integer,  DY  varchar(4),  DM  varchar(2),  DD  varchar(2),  "
    "TAVOH varchar(4),  TYO varchar(20)  ) ");
const QString Tdm::indexStatement = QStringLiteral(" create index if not exists tavo_cnt on tavo (CNT) ");
const QString Tdm::viewStatement = QStringLiteral(" select CNT, DY, DM, DD, TAVOH, TYO from tavo order by CNT ");
const QString Tdm::deleteStatement = QStringLiteral(" delete from tavo ");
// The one record statement: its five values are always bound, never spliced in.
const QString Tdm::insertStatement =
    QStringLiteral(" insert into tavo (cnt, dy, dm, dd, tavoh) values ( ?, ?, ?, ?, ? ) ");
// Built once at start-up from insertStatement, which is defined above it; statics in one file are
// initialised in order. With insertBatch 64, the first row group is followed by 63 more, giving
// 320 placeholders that are bound one record after another.
const QString Tdm::insertBatchStatement = [] {
    QString text = insertStatement;
    for (int i = 1; i < insertBatch; ++i)
        text += QStringLiteral(", ( ?, ?, ?, ?, ? ) ");
    return text;
}();

namespace {

struct DisplayWidth {
    const char *field;
    int chars;
};
// Widths are given in characters per field name; setDisplayWidth stores the names upper-cased, so
// their case does not matter.
constexpr DisplayWidth kDisplayWidths[] = {
    {"CNT", 5}, {"DY", 5}, {"DM", 3}, {"DD", 3}, {"TAVOH", 3}, {"TYO", 12},
};

} // namespace

// qa is built on csq and dsa on qa; the member order csq, qa, dsa makes each one exist before the
// next uses it.
Tdm::Tdm(QObject *parent)
    : QObject(parent)
    , qa(csq)
    , dsa(qa)
{
}

void Tdm::createTable()
{
    csq.execute(createStatement);
    csq.execute(indexStatement);
}

void Tdm::openView()
{
    // Closing first resets the grid before the statement text changes.
    qa.close();
    qa.setText(viewStatement);
    // Widths first: the grid sizes its columns when the view reports the reset.
    for (const DisplayWidth &w : kDisplayWidths)
        qa.setDisplayWidth(QString::fromLatin1(w.field), w.chars);
    qa.open();
}

std::vector<ObservationRow> Tdm::readRows(std::size_t expectedRows)
{
    if (!qa.isOpen())
        throw TavoError(QStringLiteral("ﾃﾞｰﾀが開かれていません｡"));
    // fieldIndex compares names without regard to case and throws when a column is absent.
    const int dy = qa.fieldIndex(QStringLiteral("dy"));
    const int dmonth = qa.fieldIndex(QStringLiteral("dm"));
    const int dd = qa.fieldIndex(QStringLiteral("dd"));
    const int tavoh = qa.fieldIndex(QStringLiteral("tavoh"));

    std::vector<ObservationRow> rows;
    rows.reserve(expectedRows);
    qa.walk([&](const TQuery::WalkRow &row) {
        // asFloat throws on NULL or non-numeric text and names the row and field; each number is
        // then narrowed to the row's small types.
        rows.push_back({static_cast<std::int16_t>(row.asFloat(dy)), static_cast<std::int8_t>(row.asFloat(dmonth)),
                        static_cast<std::int8_t>(row.asFloat(dd)), static_cast<std::int16_t>(row.asFloat(tavoh))});
    });
    return rows;
}
