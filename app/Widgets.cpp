#include "app/Widgets.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLibraryInfo>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTranslator>

#include <algorithm>
#include <cmath>

QFont windowFont()
{
    QFont f;
    // MS Gothic under its Japanese name and under the English one, which
    // Windows reports outside Japan; then Linux's monospaced Japanese Gothic.
    f.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic")});
    f.setPixelSize(23);
    return f;
}

void preferJapanese()
{
    // Qt on Unix reads the languages from LANGUAGE, as gettext does; the
    // user's own languages follow Japanese.
    const QByteArray languages = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", languages.isEmpty() ? QByteArray("ja") : QByteArray("ja:") + languages);
}

void installJapaneseTranslations()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &name : {QStringLiteral("qtbase_ja"), QStringLiteral("qtwebengine_ja")}) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(name, folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

QIcon programIcon()
{
    QIcon icon;
    // Windows' sizes (16, 20, 24, 32, 40, 48, 64, 96, 256) and the common
    // ones of the desktop icon themes (22, 72, 128).
    for (int size : {16, 20, 22, 24, 32, 40, 48, 64, 72, 96, 128, 256})
        icon.addFile(QStringLiteral(":/icons/tavo-%1.png").arg(size), QSize(size, size));
    return icon;
}

QSize fitPicture(QSize box, QSize picture)
{
    if (picture.isEmpty())
        return {};
    const double W = box.width(), H = box.height();
    const double w = picture.width(), h = picture.height();
    const double r = w / h;
    double dw = 0, dh = 0;
    if (w > h) {
        dw = W;
        dh = W / r;
        if (dh > H) {
            dw = r * H;
            dh = H;
        }
    } else {
        dw = r * H;
        dh = H;
        if (dw > W) {
            dw = W;
            dh = W / r;
        }
    }
    return {static_cast<int>(std::lround(dw)), static_cast<int>(std::lround(dh))};
}

QPoint placeOnScreen(const QRect &screen, const QRect &available, QSize frame, QPoint designed)
{
    const auto along = [](int at, int size, int start, int length) {
        at = std::min(at, start + length - size);
        return std::max(at, start);
    };
    const QPoint at = screen.topLeft() + designed;
    return {along(at.x(), frame.width(), available.x(), available.width()),
            along(at.y(), frame.height(), available.y(), available.height())};
}

AxisTicks roundTicks(double low, double high, int maxLabels)
{
    // Three labels always fit once the interval is wider than both ends.
    Q_ASSERT(std::isfinite(low) && std::isfinite(high) && low <= high && maxLabels >= 3);
    double power = 1;
    for (;;) {
        for (double step : {1.0, 2.0, 5.0}) {
            const double interval = step * power;
            const double first = std::floor(low / interval);
            const double last = std::ceil(high / interval);
            if (last - first + 1 <= maxLabels)
                return {(first - 0.5) * interval, (last + 0.5) * interval, first * interval, interval};
        }
        power *= 10;
    }
}

TImageBox::TImageBox(QWidget *parent)
    : QWidget(parent)
{
}

void TImageBox::setPicture(const QImage &picture)
{
    FPicture = picture;
    update();
}

QRect TImageBox::drawnRect() const { return {QPoint(0, 0), fitPicture(size(), FPicture.size())}; }

void TImageBox::paintEvent(QPaintEvent *)
{
    if (FPicture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(drawnRect(), FPicture);
}

TPanel::TPanel(const QString &caption, QWidget *parent)
    : QFrame(parent)
    , FCaption(caption)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

void TPanel::setCaption(const QString &caption)
{
    FCaption = caption;
    update();
}

void TPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (FCaption.isEmpty())
        return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), Qt::AlignCenter, FCaption);
}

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

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const
{
    // Read-only: the table holds exactly what the last import loaded.
    return QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
}
