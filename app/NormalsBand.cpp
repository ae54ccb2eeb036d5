/*
 * Draws the forecast days' normals behind the forecast's series. show first removes what it drew
 * before, then walks the days. For each run of consecutive days with a normal, it builds an upper
 * edge, a lower edge and a dashed normal line. keepOnTop re-adds the forecast's series above the
 * new ones. showKey places a key that is made once and moved whenever the chart's geometry
 * changes.
 */
#include "app/NormalsBand.h"
#include "app/Look.h"

#include <QAreaSeries>
#include <QChart>
#include <QGraphicsTextItem>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>

#include <algorithm>
#include <optional>

const QString TNormalsBand::normalName = QStringLiteral("平年値(記録の平均)");
const QString TNormalsBand::rangeName = QStringLiteral("平年の範囲");
const QColor TNormalsBand::normalColour(230, 160, 60);
const QColor TNormalsBand::rangeColour(150, 150, 160, 90);

namespace {

constexpr int kKeyFontPixels = 14;
constexpr qreal kKeyMargin = 6;

double msecsOf(QDate d) { return static_cast<double>(d.startOfDay().toMSecsSinceEpoch()); }

// The key's text: a dash in the line's colour, a block in the band's.
QString keyHtml()
{
    // The key's block drops the band's alpha, so it stays legible as text.
    const QColor solidRange(TNormalsBand::rangeColour.red(), TNormalsBand::rangeColour.green(),
                            TNormalsBand::rangeColour.blue());
    return QStringLiteral("<span style=\"color:%1\">━━</span> %2<br><span style=\"color:%3\">██</span> %4")
        .arg(TNormalsBand::normalColour.name(), TNormalsBand::normalName.toHtmlEscaped(), solidRange.name(),
             TNormalsBand::rangeName.toHtmlEscaped());
}

void placeKey(QChart *chart, QGraphicsTextItem *key)
{
    const qreal width = key->boundingRect().width();
    // Right-aligned: on an 800 px chart, a 150 px key starts at x = 644, 6 px from the top.
    key->setPos(chart->size().width() - width - kKeyMargin, kKeyMargin);
}

} // namespace

TNormalsBand::TNormalsBand(QChart *chart, QAbstractAxis *x, QAbstractAxis *y, QList<QAbstractSeries *> onTop)
    : FChart(chart), FX(x), FY(y), FOnTop(std::move(onTop))
{
}

void TNormalsBand::addSeries(QAbstractSeries *series)
{
    FChart->addSeries(series);
    series->attachAxis(FX);
    series->attachAxis(FY);
    FSeries.append(series);
}

void TNormalsBand::keepOnTop()
{
    // A chart draws its series in the order they were added.
    for (QAbstractSeries *s : FOnTop) {
        const QList<QAbstractAxis *> axes = s->attachedAxes();
        // Axes and marker visibility are read before removal, because re-adding a series gives it
        // new legend markers; the forecast chart's hidden hover marker would otherwise reappear.
        const bool markerShown = !FChart->legend()->markers(s).isEmpty() && FChart->legend()->markers(s).first()->isVisible();
        FChart->removeSeries(s);
        FChart->addSeries(s);
        for (QAbstractAxis *axis : axes)
            s->attachAxis(axis);
        for (QLegendMarker *m : FChart->legend()->markers(s))
            m->setVisible(markerShown);
    }
}

void TNormalsBand::clear()
{
    // Each band owns its two edges, so deleting the bands and lines frees every series that show
    // made.
    for (QAbstractSeries *s : std::as_const(FSeries)) {
        FChart->removeSeries(s);
        delete s;
    }
    FSeries.clear();
    FLowest = FHighest = 0;
    if (FKey)
        FKey->hide();
}

bool TNormalsBand::show(std::span<const ForecastDay> forecast)
{
    clear();
    QLineSeries *upper = nullptr;
    QLineSeries *lower = nullptr;
    QLineSeries *line = nullptr;
    // Hands an open run to the chart. The band is added before its line, so the dashed line draws
    // over the shading.
    const auto closeSegment = [&] {
        if (!line)
            return;
        auto *band = new QAreaSeries(upper, lower);
        // The band does not own its edges.
        upper->setParent(band);
        lower->setParent(band);
        band->setName(rangeName);
        band->setBrush(rangeColour);
        band->setPen(Qt::NoPen);
        addSeries(band);
        addSeries(line);
        upper = lower = line = nullptr;
    };
    bool first = true;
    for (const ForecastDay &p : forecast) {
        const std::optional<DailyNormals::Day> &day = p.normal;
        // A day without a normal ends the run. Days 1–3 and 5–7 with normals, and day 4 without,
        // give two bands with a gap over day 4.
        if (!day) {
            closeSegment();
            continue;
        }
        if (!line) {
            upper = new QLineSeries;
            lower = new QLineSeries;
            line = new QLineSeries;
            line->setName(normalName);
            QPen pen(normalColour, 1.5, Qt::DashLine);
            line->setPen(pen);
        }
        const double x = msecsOf(p.date);
        upper->append(x, day->high);
        lower->append(x, day->low);
        line->append(x, day->normal);
        // Seeded from the first day that has a normal rather than from 0, so a band lying wholly
        // above 0 does not stretch the axis down to 0.
        FLowest = first ? day->low : std::min(FLowest, day->low);
        FHighest = first ? day->high : std::max(FHighest, day->high);
        first = false;
    }
    closeSegment();
    // With no normal on any day, nothing is drawn, the key stays hidden and both extremes stay 0.
    if (FSeries.isEmpty())
        return false;
    keepOnTop();
    showKey();
    return true;
}

void TNormalsBand::showKey()
{
    if (!FKey) {
        FKey = new QGraphicsTextItem(FChart);
        QFont font = windowFont();
        font.setPixelSize(kKeyFontPixels);
        FKey->setFont(font);
        FKey->setDefaultTextColor(FChart->titleBrush().color());
        FKey->setHtml(keyHtml());
        QGraphicsTextItem *key = FKey;
        QChart *chart = FChart;
        // The lambda captures the two pointers and not this, and the key item is the connection's
        // context.
        QObject::connect(FChart, &QGraphicsWidget::geometryChanged, FKey, [chart, key] { placeKey(chart, key); });
    }
    placeKey(FChart, FKey);
    FKey->show();
}
