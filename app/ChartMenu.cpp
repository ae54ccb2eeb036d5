/*
 * Adds a context menu to a chart view that copies the chart as an image, saves it as a PNG, or
 * saves the shown forecast as a CSV. Event filters on the view and its viewport catch the right
 * click, the Menu key and Shift+F10, and pop up a menu that is built on first use. setForecast
 * stores the forecast and refreshes whether the entries are enabled and what their tooltips say.
 * Each entry runs through the window's Run callback. A save asks for a path, refuses any target
 * that writeTargetProblem objects to, asks before replacing an existing file, and then writes
 * through writeFileWhole.
 */
#include "app/ChartMenu.h"
#include "app/Dialogs.h"
#include "browser/SaveDialog.h"
#include "common/TavoError.h"
#include "forecast/ForecastCsv.h"

#include <QAction>
#include <QChartView>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include <cmath>
#include <utility>

namespace {

// While no forecast is set, updateActions puts this same tooltip on all three entries.
const QString kNoForecast = QStringLiteral("予想がまだありません｡「学習」のあと「気温予測」を押すと使えます｡");
const QString kPictureWhat = QStringLiteral("ｸﾞﾗﾌの画像");
const QString kCsvWhat = QStringLiteral("予想のCSV");
// What a PNG tells a word processor about its size: the screen's 96 dots
// per inch times the device pixel ratio, so the picture keeps its size there.
constexpr double kInchesPerMetre = 1 / 0.0254;
// Worked example: 96 × (1 / 0.0254) ≈ 3779.5, which lround turns into 3780 dots per metre at ratio
// 1, and 7559 at ratio 2.
constexpr double kScreenDpi = 96;

bool opensMenu(const QKeyEvent &key)
{
    // The keypad flag is masked out so that a Menu key reported with it still opens the menu.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Menu && mods == Qt::NoModifier)
        || (key.key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
}

} // namespace

// The chart is made the parent, so this object is deleted along with the view.
TChartMenu::TChartMenu(QChartView *chart, Run run, KeptFiles kept)
    : QObject(chart)
    , FChart(chart)
    , FRun(std::move(run))
    , FKept(std::move(kept))
{
    // A right click reaches the view's viewport, a key the view itself.
    chart->installEventFilter(this);
    chart->viewport()->installEventFilter(this);
}

void TChartMenu::setForecast(ShownForecast forecast)
{
    // The days must not be empty, because both save paths name the file after days.front().date.
    Q_ASSERT(!forecast.days.empty());
    FForecast = std::move(forecast);
    updateActions();
}

bool TChartMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu) {
        // A menu opened by the keyboard appears at the centre of the view, since the pointer may
        // be anywhere.
        const auto *e = static_cast<QContextMenuEvent *>(event);
        // A system that makes its own request from the key that opened the
        // menu finds it open already.
        if (!FMenu || !FMenu->isVisible())
            popUp(e->reason() == QContextMenuEvent::Mouse ? e->globalPos()
                                                          : FChart->mapToGlobal(FChart->rect().center()));
        // The event is consumed even when the menu is already open, so the view gets no second
        // request.
        return true;
    }
    if (watched == FChart && event->type() == QEvent::KeyPress && opensMenu(*static_cast<QKeyEvent *>(event))) {
        popUp(FChart->mapToGlobal(FChart->rect().center()));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TChartMenu::popUp(const QPoint &globalPos)
{
    if (!FMenu) {
        // The menu is parented to the chart. updateActions runs below because a setForecast made
        // before the menu existed returned early.
        FMenu = new QMenu(FChart);
        FMenu->setObjectName(QStringLiteral("chartMenu"));
        FMenu->setToolTipsVisible(true);
        FCopy = FMenu->addAction(QStringLiteral("画像をｺﾋﾟｰ(&C)"));
        FSavePicture = FMenu->addAction(QStringLiteral("画像として保存(&S)..."));
        FSaveCsv = FMenu->addAction(QStringLiteral("予想をCSVで保存(&V)..."));
        // Each entry is handed to FRun, so the window's command runner sees any exception it
        // throws.
        connect(FCopy, &QAction::triggered, this, [this] { FRun([this] { copyPicture(); }); });
        connect(FSavePicture, &QAction::triggered, this, [this] { FRun([this] { savePicture(); }); });
        connect(FSaveCsv, &QAction::triggered, this, [this] { FRun([this] { saveCsv(); }); });
        updateActions();
        // Qt sizes the entries in whole pixels and draws them in fractions:
        // with half-pixel widths (IPAGothic at 23 px) the longest entry would
        // lose its end to an ellipsis. Half a character more keeps it whole.
        FMenu->ensurePolished();
        FMenu->setMinimumWidth(FMenu->sizeHint().width() + FMenu->fontMetrics().horizontalAdvance(QLatin1Char('0')) / 2);
    }
    FMenu->popup(globalPos);
}

void TChartMenu::updateActions()
{
    if (!FMenu)
        return;
    const bool drawn = FForecast.has_value();
    for (QAction *a : {FCopy, FSavePicture, FSaveCsv})
        a->setEnabled(drawn);
    FCopy->setToolTip(drawn ? QStringLiteral("ｸﾞﾗﾌを画像としてｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰします") : kNoForecast);
    FSavePicture->setToolTip(drawn ? QStringLiteral("ｸﾞﾗﾌを PNG 画像として保存します") : kNoForecast);
    FSaveCsv->setToolTip(drawn ? QStringLiteral("366日分の予想と平年値を､Excel で開ける CSV として保存します")
                               : kNoForecast);
}

QImage TChartMenu::picture() const
{
    // grab renders at the screen's device pixel ratio, so on a ratio-2 screen the image has twice
    // the logical pixels.
    QImage image = FChart->grab().toImage();
    const int dotsPerMetre = static_cast<int>(std::lround(kScreenDpi * image.devicePixelRatio() * kInchesPerMetre));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

void TChartMenu::copyPicture()
{
    if (!FForecast)
        return;
    QGuiApplication::clipboard()->setImage(picture());
}

QString TChartMenu::askPath(const QString &proposedName, const QString &filter, const QString &suffix) const
{
    return askSavePath(FChart, QDir::current().absoluteFilePath(proposedName), filter, suffix);
}

bool TChartMenu::checkTarget(const QString &path, const QString &what) const
{
    // With no FKept callback, only the forecast's source is protected.
    QList<KeptFile> kept = FKept ? FKept() : QList<KeptFile>();
    kept.append({FForecast->source, QStringLiteral("予想の元ﾃﾞｰﾀ")});
    // A forbidden target throws instead of returning false, so the refusal reaches the command
    // runner as an error.
    if (const QString problem = writeTargetProblem(path, kept); !problem.isEmpty())
        throw TavoError(QStringLiteral("%1をﾌｧｲﾙ「%2」に保存できません: %3｡").arg(what, QDir::toNativeSeparators(path), problem));
    // This returns false only when the file exists and the user answers no.
    return !QFileInfo::exists(path) || dialogs::ask(replaceQuestion(path));
}

void TChartMenu::savePicture()
{
    if (!FForecast)
        return;
    // The proposed name is 予想_ followed by the first forecast day as yyyyMMdd.
    const QString name = QStringLiteral("予想_%1.png").arg(FForecast->days.front().date.toString(QStringLiteral("yyyyMMdd")));
    const QString path = askPath(name, QStringLiteral("PNG 画像 (*.png);;すべてのﾌｧｲﾙ (*)"), QStringLiteral("png"));
    if (path.isEmpty())
        return;
    if (!checkTarget(path, kPictureWhat))
        return;
    // The image is grabbed after the dialogs have closed, so it shows the chart as it stands at
    // save time.
    const QImage image = picture();
    writeFileWhole(path, kPictureWhat, [&image](QIODevice &file) { return image.save(&file, "PNG"); });
}

void TChartMenu::saveCsv()
{
    if (!FForecast)
        return;
    const QString name = QStringLiteral("予想_%1.csv").arg(FForecast->days.front().date.toString(QStringLiteral("yyyyMMdd")));
    const QString path = askPath(name, QStringLiteral("CSV ﾌｧｲﾙ (*.csv);;すべてのﾌｧｲﾙ (*)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    if (!checkTarget(path, kCsvWhat))
        return;
    const QByteArray bytes = forecastCsv(FForecast->days, FForecast->source, FForecast->trainedOn);
    // The write counts as done only if every byte of the CSV was written.
    writeFileWhole(path, kCsvWhat, [&bytes](QIODevice &file) { return file.write(bytes) == bytes.size(); });
}
