#pragma once

#include "forecast/Training.h"
#include "net/VelFann.h"

#include <QDate>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class BrowserHost;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QTabWidget;
class QTableView;
class QValueAxis;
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

    // The controls, in the order they are declared on the form.
    TPanel *a00P;
    QPushButton *a001clBB;
    QTabWidget *pc;
    QWidget *ats;
    QWidget *bts;
    QPushButton *a01rdb;
    QPushButton *a02lnb;
    QPushButton *a03ysB;
    TImageBox *a04img;
    QChartView *a05cht;
    QLineSeries *Series1;
    BrowserHost *b01wbrow;
    QLabel *a06guidL;
    QLineEdit *b02nvE;
    QWidget *cts;
    TPanel *Panel1;
    TPanel *Panel2;
    QTableView *cdg;
    QPushButton *a07rdB;
    QLabel *c01mxL1;
    QLabel *c01mxL2;
    QLabel *c02mnL1;
    QLabel *c02mnL2;
    QLabel *c03knL1;
    QLabel *c03knL2;

    // The address of the agency's download page.
    static const QString downloadPage;

    // Hands the window its data module and connects the grid to the module's
    // data source; called once the data module exists.
    void linkDataSource(Tdm &module);

    void FormActivate();
    void a01rdbClick();
    void a02lnbClick();
    void a03ysBClick();
    // 1: create the table, 2: open or refresh the view, 3: import data.csv;
    // any other id does nothing.
    void uqa(std::int32_t id);
    void a07rdBClick();
    void FormDestroy();

    // Read-only looks at the state, for tests and the headless twin.
    TVelFann *network() const { return VelFann.get(); }
    std::int32_t datano() const { return idatano; }
    std::int32_t highest() const { return idmx; }
    std::int32_t lowest() const { return idmn; }

    // Seams: a fixed seed for the weights, and another "today".
    void setTrainingSeed(std::optional<unsigned> seed) { FSeed = seed; }
    void setToday(std::function<QDate()> today) { FToday = std::move(today); }

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildForecastTab();
    void buildBrowserTab();
    void buildDataTab();
    void setLabel(QLabel *label, const QString &text);
    void setGridWidths();
    void showHoveredSegment(const QPointF &point, bool state);
    // Moves the window onto its screen's available area, at its designed
    // place when it fits there.
    void keepOnScreen();
    // Runs the first-activation set-up now, or right after the first frame
    // when the window has not been painted yet.
    void activateOncePainted();

    std::unique_ptr<TVelFann> VelFann;
    std::int32_t idatano = 0;
    std::int32_t idmx = 0;
    std::int32_t idmn = 0;

    Tdm *FDm = nullptr;
    TGridModel *FGridModel = nullptr;
    QDateTimeAxis *FAxisX = nullptr;
    QValueAxis *FAxisY = nullptr;
    QLineSeries *FHover = nullptr;
    std::optional<unsigned> FSeed;
    std::function<QDate()> FToday = [] { return QDate::currentDate(); };
    bool FShown = false;
    bool FFramed = false;
    bool FPainted = false;
    bool FActivationWaits = false;
};

// The main window of the running program.
extern TtavoF *tavoF;
