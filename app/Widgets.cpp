#include "app/Widgets.h"
#include "app/FirstPaint.h"
#include "common/platform/Platform.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cmath>
#include <iterator>

QFont windowFont()
{
    // MS Gothic under its Japanese name and under the English one, which
    // Windows reports outside Japan; then Linux's monospaced Japanese Gothic.
    // Only families that are there: asking for a missing one sends every
    // font look-up through fontconfig's whole fallback list first. Looked up
    // in the list of installed families, not through hasFamily(), which asks
    // fontconfig about each name at start-up (docs/performance.md).
    static const QStringList families = [] {
        const QStringList installed = QFontDatabase::families();
        QStringList found;
        for (const QString &family : {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic")}) {
            if (installed.contains(family, Qt::CaseInsensitive))
                found << family;
        }
        return found << QStringLiteral("IPAGothic");
    }();
    QFont f;
    f.setFamilies(families);
    f.setPixelSize(23);
    return f;
}

void preferJapanese() { platform::preferLanguage("ja"); }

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

namespace {

// Windows' sizes (16, 20, 24, 32, 40, 48, 64, 96, 256) and the common ones
// of the desktop icon themes (22, 72, 128).
constexpr int kIconSizes[] = {16, 20, 22, 24, 32, 40, 48, 64, 72, 96, 128, 256};

// The program's icon, each size read from its PNG when asked for and not
// kept: the window system copies what it is given, and twelve decoded sizes
// held for the whole run would be memory kept for nothing
// (docs/performance.md). Which size answers a request, and how it is scaled
// or greyed, is left to Qt's own engine holding that one size.
class TProgramIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return QIcon(read(bestSize(size))).pixmap(size, 1.0, mode, state);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : qreal(1);
        painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * dpr).toSize(), mode, state));
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        if (mode != QIcon::Normal || state != QIcon::Off)
            return QIcon(read(bestSize(size))).actualSize(size, mode, state);
        const int side = bestSize(size);
        return QSize(side, side).boundedTo(QSize(side, side).scaled(size, Qt::KeepAspectRatio));
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off) {
            for (int side : kIconSizes)
                sizes.append(QSize(side, side));
        }
        return sizes;
    }

    QString key() const override { return QStringLiteral("TProgramIconEngine"); }
    QIconEngine *clone() const override { return new TProgramIconEngine; }

private:
    // As Qt's engine chooses: the smallest size at least as large as asked,
    // else the largest.
    static int bestSize(const QSize &size)
    {
        const qint64 asked = qint64(size.width()) * size.height();
        for (int side : kIconSizes) {
            if (qint64(side) * side >= asked)
                return side;
        }
        return kIconSizes[std::size(kIconSizes) - 1];
    }

    static QPixmap read(int side)
    {
        // Read as PNG by name: a reader left to guess (QIcon::addFile) first
        // loads every image format plugin to ask it.
        QImageReader reader(QStringLiteral(":/icons/tavo-%1.png").arg(side), "png");
        reader.setAutoDetectImageFormat(false);
        return QPixmap::fromImage(reader.read());
    }
};

} // namespace

QIcon programIcon() { return QIcon(new TProgramIconEngine); }

void afterFirstPaint(QWidget *window, std::function<void()> fn)
{
    onFirstPaint(window, [window, fn = std::move(fn)]() mutable {
        // Once the events queued with the frame are handled, in the loop's
        // next turn: the frame is on the screen by then.
        QMetaObject::invokeMethod(
            window, [window, fn = std::move(fn)]() mutable { QTimer::singleShot(0, window, std::move(fn)); },
            Qt::QueuedConnection);
    });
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
    FScaled = QImage();
    update();
}

QRect TImageBox::drawnRect() const { return {QPoint(0, 0), fitPicture(size(), FPicture.size())}; }

void TImageBox::paintEvent(QPaintEvent *)
{
    if (FPicture.isNull())
        return;
    QPainter p(this);
    const QRect target = drawnRect();
    // Scaled once per size to the device's pixels, averaging what it shrinks:
    // a one-pixel line of the drawing stays a line at any scale.
    const qreal ratio = p.device()->devicePixelRatioF();
    const QSize device = (QSizeF(target.size()) * ratio).toSize();
    if (FScaled.size() != device) {
        FScaled = device == FPicture.size() ? FPicture
                                            : FPicture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    FScaled.setDevicePixelRatio(ratio);
    p.drawImage(target.topLeft(), FScaled);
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

void TPanel::setCaptionShown(bool shown)
{
    FCaptionShown = shown;
    update();
}

void TPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!FCaptionShown || FCaption.isEmpty())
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
