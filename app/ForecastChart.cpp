#include "app/ForecastChart.h"
#include "app/Look.h"
#include "app/NormalsBand.h"
#include "common/Numbers.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineF>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

const QColor kSeriesColour(68, 102, 163);
constexpr int kAxisFontPixels = 14;
// As many temperature labels as the chart's plot holds without two touching.
constexpr int kTemperatureLabels = 8;
// Before the first forecast the temperature axis spans what a forecast can take.
constexpr double kColdest = -20;
constexpr double kWarmest = 50;
// How near the curve, in pixels, the pointer lights it.
constexpr double kHoverReach = 5;

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * ab).length();
}

void setTicks(QValueAxis *axis, double low, double high)
{
    const AxisTicks ticks = roundTicks(low, high, kTemperatureLabels);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setRange(ticks.min, ticks.max);
    axis->setTickAnchor(ticks.anchor);
    axis->setTickInterval(ticks.interval);
    axis->setLabelFormat(QStringLiteral("%.0f"));
}

} // namespace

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

TForecastChart::Parts TForecastChart::makeParts()
{
    Parts p;
    p.chart = new QChart;
    p.chart->setTheme(QChart::ChartThemeDark);
    p.chart->setTitle(QStringLiteral("TChart"));
    p.chart->setTitleFont(windowFont());
    p.chart->legend()->setFont(windowFont());
    p.series = new QLineSeries;
    p.series->setName(QStringLiteral("Series1"));
    p.series->setPen(QPen(kSeriesColour, 2));
    p.series->setPointsVisible(false);
    p.hover = new QLineSeries;
    p.hover->setPen(QPen(kSeriesColour.lighter(160), 4));
    p.chart->addSeries(p.series);
    p.chart->addSeries(p.hover);
    p.axisX = new QDateTimeAxis;
    p.axisY = new QValueAxis;
    // Until the first forecast the axes show the year ahead and the range a
    // forecast can take.
    const QDate today = QDate::currentDate();
    p.axisX->setFormat(datePattern(QLocale()));
    p.axisX->setRange(today.startOfDay(), today.addDays(kForecastDays - 1).startOfDay());
    setTicks(p.axisY, kColdest, kWarmest);
    QFont axisFont = windowFont();
    axisFont.setPixelSize(kAxisFontPixels);
    for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(p.axisX), static_cast<QAbstractAxis *>(p.axisY)})
        axis->setLabelsFont(axisFont);
    p.chart->addAxis(p.axisX, Qt::AlignBottom);
    p.chart->addAxis(p.axisY, Qt::AlignLeft);
    for (QLineSeries *s : {p.series, p.hover}) {
        s->attachAxis(p.axisX);
        s->attachAxis(p.axisY);
    }
    // Beside the plot, as the chart kit has it: the plot keeps the height
    // that its labels need.
    p.chart->legend()->setAlignment(Qt::AlignRight);
    for (QLegendMarker *m : p.chart->legend()->markers(p.hover))
        m->setVisible(false);
    return p;
}

TForecastChart::TForecastChart(QWidget *parent)
    : TForecastChart(makeParts(), parent)
{
}

TForecastChart::TForecastChart(const Parts &parts, QWidget *parent)
    : QChartView(parts.chart, parent)
    , FSeries(parts.series)
    , FHover(parts.hover)
    , FAxisX(parts.axisX)
    , FAxisY(parts.axisY)
    , FBand(std::make_unique<TNormalsBand>(parts.chart, parts.axisX, parts.axisY,
                                           QList<QAbstractSeries *>{parts.series, parts.hover}))
{
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("最高気温予想のｸﾞﾗﾌ"));
}

TForecastChart::~TForecastChart() = default;

void TForecastChart::showForecast(const std::vector<ForecastDay> &points, const QString &title)
{
    Q_ASSERT(!points.empty());
    const QLocale locale;
    FAxisX->setFormat(datePattern(locale));
    chart()->legend()->setVisible(false);
    chart()->setTitle(title);

    QList<QPointF> xy;
    xy.reserve(static_cast<qsizetype>(points.size()));
    double low = points.front().temperature, high = low;
    for (const ForecastDay &p : points) {
        xy.append({static_cast<double>(p.date.startOfDay().toMSecsSinceEpoch()), p.temperature});
        low = std::min(low, p.temperature);
        high = std::max(high, p.temperature);
    }
    // A new forecast replaces the old one instead of zigzagging through it.
    FHover->clear();
    QToolTip::hideText();
    FSeries->replace(xy);
    const bool shown = FBand->show(points);
    FAxisX->setRange(points.front().date.startOfDay(), points.back().date.startOfDay());
    const double axisLow = shown ? std::min(low, FBand->lowest()) : low;
    const double axisHigh = shown ? std::max(high, FBand->highest()) : high;
    setTicks(FAxisY, axisLow, axisHigh);
    // What a screen reader cannot see in the curve: its period and range,
    // and what lies behind it.
    QString description = QStringLiteral("%1～%2の最高気温予想､%3℃～%4℃")
                              .arg(locale.toString(points.front().date, datePattern(locale)),
                                   locale.toString(points.back().date, datePattern(locale)),
                                   fixedNumber(low, 1, locale), fixedNumber(high, 1, locale));
    if (shown) {
        description += QStringLiteral("｡背景に%1(破線)と%2(網掛け､記録の%3～%4%)､%5℃～%6℃")
                           .arg(TNormalsBand::normalName, TNormalsBand::rangeName,
                                QString::number(std::lround(DailyNormals::kLowPercentile * 100)),
                                QString::number(std::lround(DailyNormals::kHighPercentile * 100)),
                                fixedNumber(FBand->lowest(), 1, locale), fixedNumber(FBand->highest(), 1, locale));
    }
    setAccessibleDescription(description);
}

bool TForecastChart::viewportEvent(QEvent *event)
{
    // Followed here, before the chart's items: the series would lose the
    // pointer to the highlight drawn over it.
    if (event->type() == QEvent::MouseMove)
        hoverAt(static_cast<QMouseEvent *>(event)->position());
    else if (event->type() == QEvent::Leave)
        hoverAt(std::nullopt);
    return QChartView::viewportEvent(event);
}

void TForecastChart::hoverAt(std::optional<QPointF> pointer)
{
    const QList<QPointF> pts = FSeries->points();
    QChart *c = chart();
    // Where a value lies in the view's port, to the fraction of a pixel.
    const auto shown = [&](const QPointF &value) {
        return viewportTransform().map(c->mapToScene(c->mapToPosition(value, FSeries)));
    };
    std::optional<qsizetype> segment;
    double nearest = kHoverReach;
    if (pointer && pts.size() >= 2) {
        const double x = c->mapToValue(c->mapFromScene(mapToScene(pointer->toPoint())), FSeries).x();
        const auto it = std::upper_bound(pts.begin(), pts.end(), x, [](double v, const QPointF &p) { return v < p.x(); });
        const qsizetype under = std::clamp<qsizetype>(it - pts.begin() - 1, 0, pts.size() - 2);
        // A steep curve passes the pointer in the segments beside the one below it.
        for (qsizetype i = std::max<qsizetype>(under - 1, 0); i <= std::min(under + 1, pts.size() - 2); ++i) {
            const double d = distanceToSegment(*pointer, shown(pts[i]), shown(pts[i + 1]));
            if (d <= nearest) {
                nearest = d;
                segment = i;
            }
        }
    }
    if (!segment) {
        if (FHover->count() > 0) {
            FHover->clear();
            QToolTip::hideText();
        }
        return;
    }
    const qsizetype i = *segment;
    if (FHover->count() != 2 || FHover->at(0) != pts[i])
        FHover->replace({pts[i], pts[i + 1]});
    // The day nearer the pointer, its value read off the curve.
    const QPointF a = shown(pts[i]), b = shown(pts[i + 1]);
    const QPointF day = QLineF(*pointer, a).length() <= QLineF(*pointer, b).length() ? pts[i] : pts[i + 1];
    QToolTip::showText(viewport()->mapToGlobal(shown(day).toPoint()),
                       dayValueText(QDateTime::fromMSecsSinceEpoch(qint64(day.x())).date(), day.y(), QLocale()), this);
}
