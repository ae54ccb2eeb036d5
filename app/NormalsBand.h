#pragma once

#include "forecast/Normals.h"
#include "forecast/Training.h"

#include <QColor>
#include <QList>
#include <QString>

#include <span>

class QAbstractAxis;
class QAbstractSeries;
class QChart;
class QGraphicsTextItem;

// Behind a forecast on the chart: the records' normal of each forecast day
// as a dashed line and their typical range as a shaded band, with a key in
// the chart's top-right corner. Days without a normal leave a gap. The
// series named here are made with the first forecast; the forecast's own
// series stay on top of them.
class TNormalsBand {
public:
    static const QString normalName; // 「平年値(記録の平均)」
    static const QString rangeName;  // 「平年の範囲」
    static const QColor normalColour;
    static const QColor rangeColour;

    // onTop: the series drawn over the band, in their order.
    TNormalsBand(QChart *chart, QAbstractAxis *x, QAbstractAxis *y, QList<QAbstractSeries *> onTop);

    // Draws the normals of the forecast's days; returns whether any day had one.
    bool show(std::span<const ForecastDay> forecast);

    // The lowest and highest value drawn (the band's edges); both 0 when empty.
    double lowest() const { return FLowest; }
    double highest() const { return FHighest; }

private:
    void clear();
    void addSeries(QAbstractSeries *series);
    void keepOnTop();
    // The key in the chart's top-right corner, made on the first band.
    void showKey();

    QChart *FChart;
    QAbstractAxis *FX;
    QAbstractAxis *FY;
    QList<QAbstractSeries *> FOnTop;
    QList<QAbstractSeries *> FSeries;
    QGraphicsTextItem *FKey = nullptr;
    double FLowest = 0;
    double FHighest = 0;
};
