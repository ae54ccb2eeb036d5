#pragma once

#include "common/SafeWrite.h"
#include "forecast/Normals.h"
#include "forecast/Training.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QChartView;
class QMenu;
class QPoint;
class QWidget;

// What the chart shows: the forecast, the normals drawn behind it, the file
// the network learned from and the day it learned.
struct ShownForecast {
    std::vector<ForecastDay> days; // never empty, with their normals
    QString source; // absolute path
    QDate trainedOn;
};

// The chart's context menu (right click, the Menu key, Shift+F10): copy the
// chart as a picture, save it as a PNG, save the forecast as a CSV that
// Excel opens. Made on its first request; its entries stay disabled, with
// the reason in their tooltips, until a forecast is drawn. Every entry runs
// as a command of the window, and every file goes through the write rule:
// never over a kept file, whole or not at all. Nothing is remembered
// between runs: the dialog always proposes the current folder.
class TChartMenu : public QObject {
    Q_OBJECT
public:
    using Run = std::function<void(std::function<void()>)>;
    using KeptFiles = std::function<QList<KeptFile>()>;

    // run: how the window runs a command; kept: the files no save may write
    // over (the forecast's own source is added to them).
    TChartMenu(QChartView *chart, Run run, KeptFiles kept);

    // The forecast now on the chart.
    void setForecast(ShownForecast forecast);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void popUp(const QPoint &globalPos);
    void updateActions();
    // The chart as the screen shows it, at the screen's device pixel ratio.
    QImage picture() const;
    void copyPicture();
    void savePicture();
    void saveCsv();
    // Asks for a file name; empty when the user cancels.
    QString askPath(const QString &proposedName, const QString &filter, const QString &suffix) const;
    // Refuses a target the write rule forbids, naming what was to be saved;
    // asks once before an existing file is replaced. Whether to go on.
    bool checkTarget(const QString &path, const QString &what) const;

    QChartView *FChart;
    Run FRun;
    KeptFiles FKept;
    std::optional<ShownForecast> FForecast;
    QMenu *FMenu = nullptr;
    QAction *FCopy = nullptr;
    QAction *FSavePicture = nullptr;
    QAction *FSaveCsv = nullptr;
};
