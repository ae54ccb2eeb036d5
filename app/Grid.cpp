#include "app/Grid.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyleOptionHeader>

#include <algorithm>

TRowIndicator::TRowIndicator(QWidget *parent)
    : QHeaderView(Qt::Vertical, parent)
{
    setFixedWidth(kWidth);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
}

QSize TRowIndicator::sectionSizeFromContents(int) const { return {kWidth, defaultSectionSize()}; }

void TRowIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The plain section, whatever the model says about its rows.
    QStyleOptionHeader section;
    initStyleOption(&section);
    section.rect = rect;
    section.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &section, painter, this);

    const QItemSelectionModel *selection = selectionModel();
    if (!selection || selection->currentIndex().row() != logicalIndex)
        return;
    // A triangle pointing at the row, 4 px wide and 7 px high.
    const QPoint centre = rect.center();
    const QPolygon marker{{centre.x() - 2, centre.y() - 3}, {centre.x() - 2, centre.y() + 3}, {centre.x() + 1, centre.y()}};
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::ButtonText));
    painter->drawPolygon(marker);
    painter->restore();
}

TGrid::TGrid(QWidget *parent)
    : QTableView(parent)
{
    setVerticalHeader(new TRowIndicator(this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

bool TGrid::focusNextPrevChild(bool next)
{
    if (!next && tabKeyNavigation()) {
        // Qt would go round to the last cell of the rows read so far.
        const QModelIndex current = currentIndex();
        const QModelIndex previous = current.isValid() ? moveCursor(MovePrevious, Qt::NoModifier) : QModelIndex();
        const bool back = previous.isValid()
            && (previous.row() < current.row() || (previous.row() == current.row() && previous.column() < current.column()));
        if (!back)
            return QAbstractScrollArea::focusNextPrevChild(next);
    }
    return QTableView::focusNextPrevChild(next);
}

void TGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    alignTopRow();
}

void TGrid::updateGeometries()
{
    QTableView::updateGeometries();
    alignTopRow();
}

void TGrid::alignTopRow()
{
    // At the end of its scroll bar Qt lines the last row up with the bottom
    // and cuts the top one under the titles; the range already ends where
    // the last rows fit whole below a whole top row.
    const QScrollBar *bar = verticalScrollBar();
    if (verticalScrollMode() != ScrollPerItem || bar->maximum() == 0 || bar->value() != bar->maximum())
        return;
    const int before = verticalHeader()->offset();
    verticalHeader()->setOffsetToSectionPosition(bar->value());
    if (verticalHeader()->offset() != before)
        viewport()->update();
}

const QStringList TGridModel::titles{
    QStringLiteral("CNT"), QStringLiteral("年"), QStringLiteral("月"),
    QStringLiteral("日"), QStringLiteral("最高気温"), QStringLiteral("摘要"),
};

TGridModel::TGridModel(QObject *parent)
    : QIdentityProxyModel(parent)
{
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < titles.size()) {
        if (role == Qt::DisplayRole)
            return titles[section];
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

QVariant TGridModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::TextAlignmentRole) {
        const bool remark = index.column() == titles.size() - 1;
        return QVariant::fromValue(Qt::Alignment((remark ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter));
    }
    return QIdentityProxyModel::data(index, role);
}
