#pragma once

#include "app/ForecastChart.h"
#include "forecast/Training.h"
#include "net/VelFann.h"

#include <QDate>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class BrowserHost;
class TChartMenu;
struct ImportSummary;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QTabWidget;
class QTableView;
class TGridModel;
class Tdm;
class TImageBox;
class TPanel;

// The main window: it holds the application state (the network of the last
// training run and the figures of the last import) and runs the four
// commands. The handlers stay thin; the work is done by the core library.
class TtavoF : public QWidget {
    Q_OBJECT
public:
    explicit TtavoF(QWidget *parent = nullptr);
    ~TtavoF() override;

    // The controls, in the order they are declared on the form. Those on
    // the ﾌﾞﾗｳｻﾞ and 読込ﾃﾞｰﾀ tabs stay null until buildHiddenTabs().
    TPanel *a00P = nullptr;
    QPushButton *a001clBB = nullptr;
    QTabWidget *pc = nullptr;
    QWidget *ats = nullptr;
    QWidget *bts = nullptr;
    QPushButton *a01rdb = nullptr;
    QPushButton *a02lnb = nullptr;
    QPushButton *a03ysB = nullptr;
    TImageBox *a04img = nullptr;
    TForecastChart *a05cht = nullptr;
    QLineSeries *Series1 = nullptr;
    BrowserHost *b01wbrow = nullptr;
    QLabel *a06guidL = nullptr;
    QLineEdit *b02nvE = nullptr;
    QWidget *cts = nullptr;
    TPanel *Panel1 = nullptr;
    TPanel *Panel2 = nullptr;
    QTableView *cdg = nullptr;
    QPushButton *a07rdB = nullptr;
    QLabel *c01mxL1 = nullptr;
    QLabel *c01mxL2 = nullptr;
    QLabel *c02mnL1 = nullptr;
    QLabel *c02mnL2 = nullptr;
    QLabel *c03knL1 = nullptr;
    QLabel *c03knL2 = nullptr;

    // Hands the window its data module; the grid shows the module's data
    // source from the moment both exist. Called once the module exists.
    void linkDataSource(Tdm &module);
    // The style sheet of the grid (its titles, lines and tooltips), from the
    // window's style; the grid gets it when it is made.
    void setGridStyleSheet(const QString &sheet);
    // The set-up behind the first frame, done now unless it is: the hidden
    // tabs' controls and the first activation (the store, the address).
    // Every command runs it first, so a click that comes before the frame
    // finds the store and the address in place. Later calls do nothing.
    void ensureSetUp();
    void FormActivate();
    void a01rdbClick();
    void a02lnbClick();
    void a03ysBClick();
    // 1: create the table, 2: open or refresh the view, 3: import data.csv;
    // any other id does nothing.
    void uqa(std::int32_t id);
    void a07rdBClick();
    void FormDestroy();

    // Seams: a fixed seed for the weights, and another "today".
    void setTrainingSeed(std::optional<unsigned> seed) { FSeed = seed; }
    void setToday(std::function<QDate()> today) { FToday = std::move(today); }

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend struct WindowTestAccess; // tests read the network and the count, and build the hidden tabs

    // Makes the controls of the ﾌﾞﾗｳｻﾞ and 読込ﾃﾞｰﾀ tabs. The first frame
    // shows neither, so the window makes them right after it, and
    // FormActivate() and the commands that use them make them first;
    // later calls do nothing.
    void buildHiddenTabs();

    // Runs a command's handler as its button does. A close asked for
    // meanwhile ends the program once the command is over; another
    // command's click that gets through meanwhile runs after it.
    void runCommand(void (TtavoF::*handler)());
    // The same for a command that is not one of the window's handlers (the
    // chart's menu, a dropped file).
    void runCommand(std::function<void()> command);

    // Connects a command button to its handler, run by runCommand.
    void onClick(QPushButton *button, void (TtavoF::*handler)());
    void buildForecastTab();
    void buildBrowserTab();
    void buildDataTab();
    void linkGrid();
    void setKeyboardOrder();
    // Ctrl+Tab, Ctrl+PageDown: the next tab; Ctrl+Shift+Tab, Ctrl+PageUp:
    // the one before; round the ends.
    void addTabKeys();
    void setLabel(QLabel *label, const QString &text);
    // Imports data.csv; a refusal says that the records loaded before stay.
    ImportSummary importKeepingTheLast(const QString &path);
    void setGridWidths();
    // The import of uqa(3) from path: the records, the figures and their
    // labels; the end message is the caller's.
    ImportSummary importRecords(const QString &path);
    // Imports the file at path as ﾃﾞｰﾀ読込 imports data.csv; the end message
    // names the file. data.csv is not touched.
    void importDroppedFile(const QString &path);
    // Moves the window onto its screen's available area, at its designed
    // place when it fits there.
    void keepOnScreen();
    // The first paint's step: the set-up, and the bar as it leaves it.
    void afterTheFirstFrame();

    std::unique_ptr<TVelFann> VelFann;
    std::int32_t idatano = 0;
    std::int32_t idmx = 0;
    std::int32_t idmn = 0;

    Tdm *FDm = nullptr;
    TGridModel *FGridModel = nullptr;
    QString FGridSheet;
    // The records the network learned, drawn behind its forecast.
    DailyNormals FNormals;
    // Where the records came from, and those the network learned.
    QString FImportedFrom;
    QString FTrainedFrom;
    QDate FTrainedOn;
    TChartMenu *FChartMenu = nullptr;
    std::optional<unsigned> FSeed;
    std::function<QDate()> FToday = [] { return QDate::currentDate(); };
    // How far the start has come. The window is placed on the screen when
    // it is first shown and again, with the window manager's frame, when it
    // is first activated; the set-up runs right after the first frame (or
    // earlier, for a command), and activations wait for it. The first
    // activation may come before or after that frame.
    enum class StartState {
        Made,    // not shown yet
        Shown,   // placed; the first frame is to come
        Framed,  // placed again with its frame; the first frame is to come
        Painted, // painted and set up; the first activation is to come
        Started, // painted, set up and placed with its frame
    };
    StartState FStart = StartState::Made;
    bool FRunning = false;
    bool FCloseRequested = false;
    QList<std::function<void()>> FWaiting;
};

// The main window of the running program.
extern TtavoF *tavoF;
