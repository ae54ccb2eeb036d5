#include "data/CsvStore.h"
#include "data/Dm.h"
#include "data/ImportMessages.h"
#include "data/TextLines.h"
#include "common/TavoError.h"

#include <array>
#include <optional>
#include <string_view>

namespace {

// Reopens the view on the rows kept when the import fails.
class ViewReopener {
public:
    explicit ViewReopener(Tdm &dm)
        : FDm(dm)
    {
    }
    ~ViewReopener()
    {
        if (FDone)
            return;
        try {
            FDm.openView();
        } catch (const TavoError &) {
            // The import's own error is the one to show.
        }
    }
    ViewReopener(const ViewReopener &) = delete;
    ViewReopener &operator=(const ViewReopener &) = delete;
    void dismiss() { FDone = true; }

private:
    Tdm &FDm;
    bool FDone = false;
};

// A database failure, with the file it was importing.
TavoError databaseFault(const QString &displayName, const TavoError &e)
{
    return TavoError(QStringLiteral("ﾌｧｲﾙ「%1」を読み込めません: %2｡").arg(displayName, e.message()));
}

// The records of an import into the table, numbered 1, 2, ... in file
// order: Tdm::insertBatch at a time through one insert (its cursors stay
// on the table's and the index's last pages from one record to the next),
// the last few one at a time. A record the database refuses is named by its
// line: the refused batch goes in again one record at a time until the
// database refuses one; the import's transaction is rolled back after that.
class RecordWriter {
public:
    RecordWriter(Tdm &dm, const QString &displayName)
        : FDm(dm)
        , FName(displayName)
        , FBatch(dm.csq, Tdm::insertBatchStatement)
        , FSingle(dm.csq, Tdm::insertStatement)
    {
    }

    void record(const CsvScan &scan, const CsvLine &r, std::int64_t lineNo, std::string_view line)
    {
        Pending &p = FPending[FWaiting++];
        p.cnt = ++FCnt;
        p.year = r.year;
        p.month = r.month;
        p.day = r.day;
        p.tavoh = r.tavohBuf;
        p.tavohLen = r.tavohLen;
        p.lineNo = lineNo;
        p.line = line;
        if (FWaiting < FPending.size())
            return;
        try {
            for (std::size_t i = 0; i < FWaiting; ++i)
                bind(FBatch, static_cast<int>(i) * kValues, FPending[i]);
            FBatch.step();
            FBatch.reset();
        } catch (const TavoError &e) {
            throw refused(scan, e, 0);
        }
        FWaiting = 0;
    }

    // Inserts the records still waiting.
    void finish(const CsvScan &scan)
    {
        for (std::size_t i = 0; i < FWaiting; ++i) {
            try {
                bind(FSingle, 0, FPending[i]);
                FSingle.step();
                FSingle.reset();
            } catch (const TavoError &e) {
                throw refused(scan, e, i);
            }
        }
        FWaiting = 0;
    }

    std::int32_t count() const { return FCnt; }

private:
    static constexpr int kValues = 5;
    struct Pending {
        std::int32_t cnt = 0;
        std::string_view year;
        std::string_view month;
        std::string_view day;
        std::array<char, 16> tavoh{};
        std::size_t tavohLen = 0;
        std::int64_t lineNo = 0;
        std::string_view line;
    };

    // Binds a record's values from parameter first + 1 on; the texts stay
    // where they are until the insert has run.
    static void bind(TStatement &st, int first, const Pending &p)
    {
        st.bindInt(first + 1, p.cnt);
        st.bindText(first + 2, p.year);
        st.bindText(first + 3, p.month);
        st.bindText(first + 4, p.day);
        st.bindText(first + 5, std::string_view(p.tavoh.data(), p.tavohLen));
    }

    // The error of a refused insert of the waiting records from `from` on,
    // with the line of the first one the database refuses on its own.
    TavoError refused(const CsvScan &scan, const TavoError &e, std::size_t from)
    {
        try {
            // A refusal may have rolled the import back already; the search
            // then runs in a transaction of its own, rolled back as well.
            std::optional<TTransaction> search;
            if (!FDm.csq.inTransaction())
                search.emplace(FDm.csq);
            for (std::size_t i = from; i < FWaiting; ++i) {
                const Pending &p = FPending[i];
                try {
                    bind(FSingle, 0, p);
                    FSingle.step();
                    FSingle.reset();
                } catch (const TavoError &again) {
                    return TavoError(importLineError(FName, p.lineNo, p.line, again.message(), scan.encoding));
                }
            }
        } catch (const TavoError &) {
            // No line to name: the database refuses even the search.
        }
        return databaseFault(FName, e);
    }

    Tdm &FDm;
    QString FName;
    TStatement FBatch;
    TStatement FSingle;
    std::array<Pending, Tdm::insertBatch> FPending;
    std::size_t FWaiting = 0;
    std::int32_t FCnt = 0;
};

} // namespace

ImportSummary storeCsv(Tdm &dm, const CsvScan &scan, const QString &displayName)
{
    const auto inDatabase = [&displayName](const auto &step) {
        try {
            step();
        } catch (const TavoError &e) {
            throw databaseFault(displayName, e);
        }
    };
    // A pending read of the view must not see the table change under it.
    dm.qa.close();
    ViewReopener reopen(dm);
    std::optional<TTransaction> tx;
    std::optional<RecordWriter> writer;
    inDatabase([&] {
        tx.emplace(dm.csq);
        dm.csq.execute(Tdm::deleteStatement);
        writer.emplace(dm, displayName);
    });
    TextLines lines(scan.days, scan.firstLine);
    for (std::string_view line; lines.next(line);) {
        const CsvLine r = parseCsvLine(line, scan.layout);
        if (r.kind == LineKind::Record)
            writer->record(scan, r, lines.number(), line);
    }
    writer->finish(scan);
    Q_ASSERT(writer->count() == scan.summary.count);
    writer.reset();
    // The view is refreshed before the commit: when that fails, the
    // import rolls back instead of leaving new rows behind an error.
    inDatabase([&] {
        dm.openView();
        tx->commit();
    });
    reopen.dismiss();
    return scan.summary;
}
