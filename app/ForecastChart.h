#pragma once

#include "forecast/Normals.h"
#include "forecast/Training.h"

#include <QChartView>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The labelled ticks of a value axis over low..high: a round interval (1, 2
// or 5 times a power of ten, at least 1, so the labels are whole numbers),
// at most maxLabels (3 or more) labels from a multiple of it at or below low
// to one at or above high, and the axis half an interval wider on each side,
// so that no label sits in a corner of the plot, where the other axis' first
// label is.
struct AxisTicks {
    double min;
    double max;
    double anchor; // the first labelled tick
    double interval;
};
AxisTicks roundTicks(double low, double high, int maxLabels);

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;
class TNormalsBand;

// The forecast tab's chart a05cht, with what it draws and how it answers
// the pointer: the forecast's series (Series1) and the segment lit under the
// pointer on a date axis and a temperature axis, the records' normals
// behind them (TNormalsBand), and the description a screen reader gives.
// Before the first forecast its axes show the year ahead and the range a
// forecast can take.
class TForecastChart : public QChartView {
    Q_OBJECT
public:
    explicit TForecastChart(QWidget *parent = nullptr);
    ~TForecastChart() override;

    // The forecast's series, Series1.
    QLineSeries *series() const { return FSeries; }

    // Shows days (never empty), the forecast that starts on its first day,
    // under title, in place of the one before, with the days' normals behind
    // it where they have them; fits the axes and the description to what is
    // drawn.
    void showForecast(const std::vector<ForecastDay> &days, const QString &title);

protected:
    bool viewportEvent(QEvent *event) override;

private:
    // The chart and what it holds, made before the view that shows it.
    struct Parts {
        QChart *chart = nullptr;
        QLineSeries *series = nullptr;
        QLineSeries *hover = nullptr;
        QDateTimeAxis *axisX = nullptr;
        QValueAxis *axisY = nullptr;
    };
    static Parts makeParts();
    TForecastChart(const Parts &parts, QWidget *parent);

    // With the pointer (in the view's port) near the curve, lights the
    // segment under it and shows the nearer day's date and value beside it;
    // elsewhere, or with no pointer, neither.
    void hoverAt(std::optional<QPointF> pointer);

    QLineSeries *FSeries;
    QLineSeries *FHover;
    QDateTimeAxis *FAxisX;
    QValueAxis *FAxisY;
    std::unique_ptr<TNormalsBand> FBand;
};
