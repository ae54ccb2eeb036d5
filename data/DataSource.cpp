/*
 * Adapts the query qa to Qt's item model, so the grid reads cells straight from the rows the query
 * holds. The query's signals drive the model. An open or close of the query becomes a model reset,
 * and each block it fetches becomes a row insertion, so the model's row count always follows the
 * query's. The grid pulls further blocks through canFetchMore and fetchMore, and a failed fetch is
 * reported through fetchFailed instead of an exception.
 */
#include "data/DataSource.h"
#include "data/Query.h"
#include "common/TavoError.h"

TDataSource::TDataSource(TQuery &query, QObject *parent)
    : QAbstractTableModel(parent)
    , FQuery(query)
{
    // The query emits aboutToChangeRows before it clears its rows and rowsChanged after it has
    // filled them, so the grid never reads a row between the two.
    connect(&query, &TQuery::aboutToChangeRows, this, &TDataSource::beginResetModel);
    connect(&query, &TQuery::rowsChanged, this, &TDataSource::endResetModel);
    // A block is announced with zero-based first and last rows before the query's row count grows,
    // as beginInsertRows requires: a second block of 256 after 256 rows announces 256..511.
    connect(&query, &TQuery::aboutToAppendRows, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&query, &TQuery::rowsAppended, this, &TDataSource::endInsertRows);
}

// Only the invisible root has rows; a valid parent is a cell of the table, which has no children.
bool TDataSource::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && FQuery.canFetchMore(); }

void TDataSource::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    // Qt's views call this from their layout and cannot take an exception:
    // the failure goes to whoever shows errors, and fetching ends.
    try {
        FQuery.fetchMore();
    } catch (const std::exception &e) {
        // By now the query has dropped the failed block and its statement, so the rows shown
        // earlier stay.
        emit fetchFailed(failureMessage(e));
    }
}

int TDataSource::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : FQuery.rowCount(); }

int TDataSource::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : FQuery.fieldCount(); }

QVariant TDataSource::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // An empty optional is SQL NULL and shows as an empty cell; any other text is decoded as
    // UTF-8.
    const std::optional<std::string_view> text = FQuery.value(index.row(), index.column());
    if (!text)
        return {};
    return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
}

QVariant TDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < FQuery.fieldCount())
        return FQuery.fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TDataSource::flags(const QModelIndex &index) const
{
    // Read-only: the table holds exactly what the last import loaded.
    return QAbstractTableModel::flags(index) & ~Qt::ItemIsEditable;
}
