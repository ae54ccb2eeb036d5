/*
 * Runs the view's select and keeps its rows as text for the grid, fetched in blocks of 256 as the
 * grid scrolls. Every cell is an offset and length into one shared byte buffer, with length -1 for
 * NULL. open and close bracket their changes with aboutToChangeRows and rowsChanged, and each
 * later block is bracketed with aboutToAppendRows and rowsAppended. The statement lives between
 * blocks and is dropped when it runs out or fails, which ends fetching. walk runs the same text on
 * a statement of its own.
 */
#include "data/Query.h"
#include "data/Connection.h"
#include "common/TavoError.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

// The one rule for numbers in the store. The import stores whole numbers of
// tenths, read here without any locale; a decimal text still converts.
std::optional<double> decimalNumber(std::string_view s)
{
    // Text with a space at either end is refused here, before the fallback conversion would accept
    // it.
    if (s.empty() || s.front() == ' ' || s.back() == ' ')
        return std::nullopt;
    std::int64_t whole = 0;
    // Whole numbers go through from_chars, so "125" gives 125.0. For "12.5", from_chars stops at
    // the dot and the text falls through to QByteArray's locale-free conversion.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), whole);
    if (ec == std::errc() && end == s.data() + s.size())
        return static_cast<double>(whole);
    bool ok = false;
    const double v = QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size())).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace

TQuery::TQuery(TConnection &connection, QObject *parent)
    : QObject(parent)
    , FConnection(connection)
    , FText(QStringLiteral("select cnt, dy, dm, dd, tavoh, tyo\nfrom tavo\norder by cnt\n\n"))
{
}

namespace {
// Rows fetched at a time: a screenful of the grid several times over.
constexpr int kFetchBlock = 256;
} // namespace

void TQuery::clearRows()
{
    FStatement.reset();
    FFields.clear();
    FRowCount = 0;
    FCells.clear();
    FBytes.clear();
    FRow = 0;
}

void TQuery::open()
{
    emit aboutToChangeRows();
    // FOpen stays false while the first block is fetched, so fetch announces no append in the
    // middle of the reset.
    FOpen = false;
    clearRows();
    try {
        FStatement = std::make_unique<TStatement>(FConnection, FText);
        for (int c = 0; c < FStatement->columnCount(); ++c)
            FFields << FStatement->columnName(c);
        fetch(kFetchBlock);
    } catch (...) {
        // On failure the view is left empty but consistent: the reset is closed and the error
        // passes on to the caller.
        clearRows();
        emit rowsChanged();
        throw;
    }
    FOpen = true;
    emit rowsChanged();
    first();
}

void TQuery::close()
{
    emit aboutToChangeRows();
    FOpen = false;
    clearRows();
    emit rowsChanged();
}

// Steps up to `rows` rows into the cells, then shows them all at once. On a
// failure the rows of this block are dropped and fetching ends.
void TQuery::fetch(int rows)
{
    Q_ASSERT(FStatement);
    const std::size_t cols = static_cast<std::size_t>(FFields.size());
    const std::size_t cellsBefore = FCells.size();
    const std::size_t bytesBefore = FBytes.size();
    int fetched = 0;
    try {
        while (fetched < rows) {
            if (!FStatement->step()) {
                FStatement.reset();
                break;
            }
            // The row count has to fit the model's int rows; the limit is checked before any of a
            // row's cells are added.
            if (FRowCount + fetched == std::numeric_limits<int>::max())
                throw TavoError(QStringLiteral("行が多すぎます｡"));
            for (std::size_t c = 0; c < cols; ++c) {
                const std::optional<std::string_view> text = FStatement->columnText(static_cast<int>(c));
                // Cell offsets are 32-bit, so the buffer may hold at most 2^32 - 1 bytes; each
                // cell's end is checked before its bytes are added.
                if (FBytes.size() + (text ? text->size() : 0) > std::numeric_limits<std::uint32_t>::max())
                    throw TavoError(QStringLiteral("行が多すぎます｡"));
                // Cells are stored row by row, cols per row, so cell (r, c) sits at r * cols + c.
                FCells.push_back({static_cast<std::uint32_t>(FBytes.size()),
                                  text ? static_cast<std::int32_t>(text->size()) : -1});
                if (text)
                    FBytes.insert(FBytes.end(), text->begin(), text->end());
            }
            ++fetched;
        }
    } catch (...) {
        FStatement.reset();
        // Only this block is undone; the rows held before it stay.
        FCells.resize(cellsBefore);
        FBytes.resize(bytesBefore);
        throw;
    }
    if (fetched == 0)
        return;
    // The first block of an open is part of its reset.
    if (FOpen)
        emit aboutToAppendRows(FRowCount, FRowCount + fetched - 1);
    FRowCount += fetched;
    if (FOpen)
        emit rowsAppended();
}

void TQuery::fetchMore()
{
    if (FStatement)
        fetch(kFetchBlock);
}

void TQuery::fetchAll()
{
    while (FStatement)
        fetch(std::numeric_limits<int>::max());
}

void TQuery::setRecNo(int row)
{
    Q_ASSERT(row >= 0);
    // Fetches until the requested row is held or the statement runs out, then clamps: row 1000 of
    // 300 rows lands on 299, and with no rows FRow becomes 0.
    while (row >= FRowCount && FStatement)
        fetchMore();
    FRow = std::max(0, std::min(row, FRowCount - 1));
    emit currentRowChanged(FRow);
}

void TQuery::next()
{
    // At the last held row, one more block is tried first; at the real end FRow stays where it is.
    if (FRow + 1 >= FRowCount)
        fetchMore();
    if (FRow + 1 < FRowCount)
        setRecNo(FRow + 1);
}

int TQuery::fieldIndex(const QString &name) const
{
    for (int c = 0; c < FFields.size(); ++c) {
        if (FFields[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    throw TavoError(QStringLiteral("列「%1」がありません｡").arg(name));
}

std::optional<std::string_view> TQuery::value(int row, int col) const
{
    if (row < 0 || row >= FRowCount || col < 0 || col >= FFields.size())
        throw TavoError(QStringLiteral("%1 行目の %2 列目はありません｡").arg(row + 1).arg(col + 1));
    const Cell &cell = FCells[static_cast<std::size_t>(row) * FFields.size() + col];
    if (cell.length < 0)
        return std::nullopt;
    return std::string_view(FBytes.data() + cell.offset, static_cast<std::size_t>(cell.length));
}

namespace {

// A field's text as a number; row and field name the place in the error.
double asNumber(std::optional<std::string_view> text, int row, const QString &field)
{
    const std::optional<double> number = text ? decimalNumber(*text) : std::nullopt;
    if (!number) {
        throw TavoError(QStringLiteral("%1 行目の %2「%3」は数値ではありません｡")
                            .arg(QString::number(row + 1), field,
                                 text ? QString::fromUtf8(text->data(), qsizetype(text->size())) : QStringLiteral("NULL")));
    }
    return *number;
}

} // namespace

double TQuery::fieldAsFloat(int col) const { return asNumber(value(FRow, col), FRow, FFields[col]); }

double TQuery::WalkRow::asFloat(int col) const
{
    if (col < 0 || col >= FFields.size())
        throw TavoError(QStringLiteral("%1 行目の %2 列目はありません｡").arg(FNumber + 1).arg(col + 1));
    return asNumber(FStatement.columnText(col), FNumber, FFields[col]);
}

void TQuery::walk(const std::function<void(const WalkRow &)> &row) const
{
    if (!FOpen)
        throw TavoError(QStringLiteral("ﾃﾞｰﾀが開かれていません｡"));
    // A statement of its own, so the rows qa holds, its open statement and FRow stay untouched.
    TStatement statement(FConnection, FText);
    WalkRow current(statement, FFields);
    // FNumber counts rows from 0; error messages show it as row + 1.
    for (; statement.step(); ++current.FNumber) {
        if (current.FNumber == std::numeric_limits<int>::max())
            throw TavoError(QStringLiteral("行が多すぎます｡"));
        row(current);
    }
}

// Names are upper-cased, so "cnt" and "CNT" share one width; displayWidth gives 0 when none was
// set.
void TQuery::setDisplayWidth(const QString &field, int chars) { FWidths[field.toUpper()] = chars; }

int TQuery::displayWidth(const QString &field) const
{
    const auto it = FWidths.find(field.toUpper());
    return it == FWidths.end() ? 0 : it->second;
}
