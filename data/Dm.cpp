#include "data/Dm.h"
#include "common/TavoError.h"

#include <QSignalBlocker>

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

struct DisplayWidth {
    const char *field;
    int chars;
};
constexpr DisplayWidth kDisplayWidths[] = {
    {"CNT", 5}, {"DY", 5}, {"DM", 3}, {"DD", 3}, {"TAVOH", 3}, {"TYO", 12},
};

} // namespace

Tdm::Tdm(QObject *parent)
    : QObject(parent)
    , qa(csq)
    , dsa(qa)
{
}

void Tdm::createTable() { csq.execute(createStatement); }

void Tdm::openView()
{
    qa.close();
    qa.setText(viewStatement);
    // Widths first: the grid sizes its columns when the view reports the reset.
    for (const DisplayWidth &w : kDisplayWidths)
        qa.setDisplayWidth(QString::fromLatin1(w.field), w.chars);
    qa.open();
}

std::vector<ObservationRow> Tdm::readRows()
{
    if (!qa.isOpen())
        throw TavoError(QStringLiteral("ﾃﾞｰﾀが開かれていません｡"));
    const int dy = qa.fieldIndex(QStringLiteral("dy"));
    const int dmonth = qa.fieldIndex(QStringLiteral("dm"));
    const int dd = qa.fieldIndex(QStringLiteral("dd"));
    const int tavoh = qa.fieldIndex(QStringLiteral("tavoh"));

    qa.fetchAll(); // while the grid may still hear of the new rows
    // The walk is not the user's: the grid follows only where it ends.
    const int current = qa.recNo();
    std::vector<ObservationRow> rows;
    rows.reserve(static_cast<std::size_t>(qa.rowCount()));
    {
        const QSignalBlocker quiet(qa);
        qa.first();
        for (int i = 0; i < qa.rowCount(); ++i) {
            rows.push_back({qa.fieldAsFloat(dy), qa.fieldAsFloat(dmonth), qa.fieldAsFloat(dd), qa.fieldAsFloat(tavoh)});
            qa.next();
        }
        qa.setRecNo(current);
    }
    return rows;
}
