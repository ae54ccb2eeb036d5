#pragma once

#include "forecast/Normals.h"
#include "forecast/Training.h"

#include <QChartView>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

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
