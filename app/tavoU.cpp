#include "app/tavoU.h"
#include "app/Accessibility.h"
#include "app/ChartMenu.h"
#include "app/Dialogs.h"
#include "app/FileDrop.h"
#include "app/FirstPaint.h"
#include "app/ForecastChart.h"
#include "app/Grid.h"
#include "app/ImageBox.h"
#include "app/Look.h"
#include "app/Panel.h"
#include "app/ScreenPlacement.h"
#include "browser/BrowserHost.h"
#include "common/Numbers.h"
#include "common/SafeWrite.h"
#include "common/platform/Platform.h"
#include "common/TavoError.h"
#include "data/CsvImport.h"
#include "data/Dm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

TtavoF *tavoF = nullptr;

namespace {

// The agency's page for downloading past observations.
const QString kDownloadPage = QStringLiteral("https://www.data.jma.go.jp/risk/obsdl/index.php");
const QString kFirstActivation = QStringLiteral("a00P");
const QString kDataFile = QStringLiteral("data.csv");
constexpr int kBarHeight = 40;
constexpr int kAddressHeight = 31;
constexpr QPoint kDesignedPosition(190, 120);
// The close glyph, drawn here: the style's own would search the icon theme
// on every start.
QIcon closeIcon(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    return QIcon(pixmap);
}

// A vertical stack without margins: the bars and the edit keep their
// heights, the middle widget takes the rest.
QVBoxLayout *stack(QWidget *parent)
{
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QPushButton *button(const QString &text, QWidget *parent, QRect geometry)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(geometry);
    // A focused button answers Enter as well as Space.
    b->setAutoDefault(true);
    return b;
}

QLabel *label(const QString &text, QWidget *parent, QPoint at)
{
    auto *l = new QLabel(text, parent);
    l->move(at);
    l->adjustSize();
    return l;
}

// Whether path is the file that ﾃﾞｰﾀ読込 reads, however it is spelt: through
// a linked folder, in other capitals where the file system ignores case.
bool isImportFile(const QString &path)
{
    return platform::sameFile(path, QDir::current().absoluteFilePath(kDataFile));
}

QWidget *addPage(QTabWidget *tabs, const QString &name, const QString &title)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    tabs->addTab(page, title);
    return page;
}

// What a screen reader says for the controls of the hidden tabs whose text
// does not name them (the tabs, the drawing and the chart are named where
// they are made).
void nameHiddenControls(TtavoF &f)
{
    f.b02nvE->setAccessibleName(QStringLiteral("ｱﾄﾞﾚｽ"));
    f.b01wbrow->setAccessibleName(QStringLiteral("ﾌﾞﾗｳｻﾞ"));
    f.cdg->setAccessibleName(QStringLiteral("読み込んだﾃﾞｰﾀ"));
    tieToCaption(f.c01mxL2, f.c01mxL1);
    tieToCaption(f.c02mnL2, f.c02mnL1);
    tieToCaption(f.c03knL2, f.c03knL1);
}

} // namespace

TtavoF::TtavoF(QWidget *parent)
    : QWidget(parent)
{
    installAccessibleControls();
    setObjectName(QStringLiteral("tavoF"));
    setWindowTitle(QStringLiteral("tavoF"));
    setFont(windowFont());
    move(kDesignedPosition);
    resize(904, 641);

    auto *layout = stack(this);

    a00P = new TPanel(kFirstActivation, this);
    a00P->setObjectName(QStringLiteral("a00P"));
    a00P->setFixedHeight(kBarHeight);
    a001clBB = button(QStringLiteral("閉じる(&C)"), a00P, QRect(760, 8, 130, 25));
    a001clBB->setIcon(closeIcon(QColor(220, 60, 60)));
    connect(a001clBB, &QPushButton::clicked, this, &QWidget::close);

    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));
    pc->setAccessibleName(QStringLiteral("ﾍﾟｰｼﾞ"));
    layout->addWidget(pc, 1);
    layout->addWidget(a00P);

    ats = addPage(pc, QStringLiteral("ats"), QStringLiteral("気温予測"));
    bts = addPage(pc, QStringLiteral("bts"), QStringLiteral("ﾌﾞﾗｳｻﾞ"));
    cts = addPage(pc, QStringLiteral("cts"), QStringLiteral("読込ﾃﾞｰﾀ"));
    buildForecastTab();
    // A file dropped on any tab is imported as ﾃﾞｰﾀ読込 would.
    new TFileDrop(
        this, [this](std::function<void()> command) { runCommand(std::move(command)); },
        [this](const QString &path) { importDroppedFile(path); });
    pc->setCurrentWidget(ats);
    setKeyboardOrder();
    a001clBB->setFocus();

    // The first frame needs the forecast tab and the bar only: the other
    // tabs get their controls, and the first activation makes the store,
    // right after it. Until then the bar's flag stays off the screen: the
    // set-up clears it a moment later.
    a00P->setCaptionShown(false);
    afterFirstPaint(this, [this] { afterTheFirstFrame(); });
}

void TtavoF::afterTheFirstFrame()
{
    dialogs::guarded([this] { ensureSetUp(); });
    a00P->setCaptionShown(true);
    if (FStart == StartState::Shown)
        FStart = StartState::Painted;
    else if (FStart == StartState::Framed)
        FStart = StartState::Started;
}

void TtavoF::setKeyboardOrder()
{
    // Up to the first control that is not made yet.
    QWidget *const order[] = {a001clBB, pc, a01rdb, a02lnb, a03ysB, a05cht, a07rdB, b02nvE, b01wbrow, cdg};
    for (std::size_t i = 1; i < std::size(order) && order[i]; ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TtavoF::buildHiddenTabs()
{
    // The grid is their last control: once it is there, all are.
    if (cdg)
        return;
    buildBrowserTab();
    buildDataTab();
    setKeyboardOrder();
    // The web view takes its place only once it exists, and Qt puts each
    // new widget it makes for a page at the end of the order.
    connect(b01wbrow, &BrowserHost::focusWidgetReplaced, this, &TtavoF::setKeyboardOrder);
    nameHiddenControls(*this);
    addTabKeys();
    if (FDm)
        linkGrid();
}

void TtavoF::addTabKeys()
{
    // From anywhere in the window, as on every platform: the grid would take
    // these keys for its cursor and keep the user in it.
    const auto add = [this](QList<QKeySequence> keys, int step) {
        auto *shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        connect(shortcut, &QShortcut::activated, this,
                [this, step] { pc->setCurrentIndex((pc->currentIndex() + step + pc->count()) % pc->count()); });
    };
    add({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    // Shift+Tab comes as Backtab from most window systems.
    add({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
         QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        -1);
}

void TtavoF::buildForecastTab()
{
    a04img = new TImageBox(ats);
    a04img->setGeometry(184, 3, 377, 201);
    a04img->setAccessibleName(QStringLiteral("学習したﾈｯﾄﾜｰｸの図"));
    a06guidL = label(QStringLiteral("翌日から1年間の最高気温を予測します"), ats, {184, 224});
    a01rdb = button(QStringLiteral("ﾃﾞｰﾀ取得"), ats, {24, 24, 120, 25});
    a02lnb = button(QStringLiteral("学習"), ats, {24, 72, 120, 25});
    a03ysB = button(QStringLiteral("気温予測"), ats, {24, 208, 120, 25});

    a05cht = new TForecastChart(ats);
    a05cht->setGeometry(24, 255, 841, 289);
    Series1 = a05cht->series();

    a07rdB = button(QStringLiteral("ﾃﾞｰﾀ読込"), ats, {648, 24, 120, 25});
    // Its menu is made on the first request.
    FChartMenu = new TChartMenu(
        a05cht, [this](std::function<void()> command) { runCommand(std::move(command)); },
        [this] {
            return QList<KeptFile>{{QDir::current().absoluteFilePath(kDataFile), QStringLiteral("「ﾃﾞｰﾀ読込」が読み込むﾌｧｲﾙ")},
                                   {FImportedFrom, QStringLiteral("読み込んだﾃﾞｰﾀのﾌｧｲﾙ")}};
        });

    onClick(a01rdb, &TtavoF::a01rdbClick);
    onClick(a02lnb, &TtavoF::a02lnbClick);
    onClick(a03ysB, &TtavoF::a03ysBClick);
    onClick(a07rdB, &TtavoF::a07rdBClick);
}

void TtavoF::buildBrowserTab()
{
    auto *layout = stack(bts);
    b02nvE = new QLineEdit(QStringLiteral("b02nvE"), bts);
    b02nvE->setFixedHeight(kAddressHeight);
    // An address has no length limit (Qt's default stops at 32,767 characters).
    b02nvE->setMaxLength(std::numeric_limits<int>::max());
    // Enter opens the address, as a browser's address line does.
    connect(b02nvE, &QLineEdit::returnPressed, this, [this] { runCommand(&TtavoF::a01rdbClick); });
    b01wbrow = new BrowserHost(bts);
    // The one question before a download replaces a file: the window's box.
    BrowserHost::setReplaceQuestion([](const QString &path) { return dialogs::ask(replaceQuestion(path)); });
    // data.csv is replaced only by a download that ﾃﾞｰﾀ読込 would read.
    b01wbrow->setDownloadCheck([](const QString &file, const QString &target) {
        if (isImportFile(target))
            checkCsvFile(file);
    });
    // The user learns where a finished download went, and whether ﾃﾞｰﾀ読込
    // will read it. A save that fails must not pass silently: an older
    // data.csv may still be there. One the user refused or cancelled needs
    // no word. Queued: the box's modal loop must not run inside the engine's
    // own call.
    // The days the file holds are named too: a download cut at a line end
    // is a well-formed shorter file, and only its last date shows it.
    connect(b01wbrow, &BrowserHost::downloadFinished, this, [](const QString &path, bool ok, const QString &error) {
        if (!ok) {
            if (!path.isEmpty())
                dialogs::showError(error);
            return;
        }
        dialogs::guarded([&path] {
            const QFileInfo file(path);
            const QString imported = QDir::current().absoluteFilePath(kDataFile);
            const QString next = isImportFile(path)
                ? QStringLiteral("期間: %1\n「ﾃﾞｰﾀ読込」で読み込めます｡").arg(importPeriodText(checkCsvFile(path)))
                : QStringLiteral("「ﾃﾞｰﾀ読込」が読み込むのは「%1」です｡").arg(QDir::toNativeSeparators(imported));
            dialogs::showMessage(QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞが終わりました｡\nﾌｧｲﾙ: %1\nﾌｫﾙﾀﾞ: %2\n大きさ: %3 ﾊﾞｲﾄ\n%4")
                                     .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()),
                                          groupedNumber(file.size()), next));
        });
    }, Qt::QueuedConnection);
    layout->addWidget(b02nvE);
    layout->addWidget(b01wbrow, 1);
}

void TtavoF::buildDataTab()
{
    auto *layout = stack(cts);

    Panel1 = new TPanel(QString(), cts);
    Panel1->setFixedHeight(kBarHeight);
    c01mxL1 = label(QStringLiteral("最高気温"), Panel1, {264, 8});
    c01mxL2 = label(QStringLiteral("c01mxL2"), Panel1, {384, 8});
    c02mnL1 = label(QStringLiteral("(最高気温の)最低気温"), Panel1, {496, 8});
    c02mnL2 = label(QStringLiteral("c02mnL2"), Panel1, {756, 8});
    c03knL1 = label(QStringLiteral("件数"), Panel1, {24, 8});
    c03knL2 = label(QStringLiteral("c03knL2"), Panel1, {104, 8});

    Panel2 = new TPanel(QString(), cts);
    Panel2->setFixedHeight(kBarHeight);

    cdg = new TGrid(cts);
    if (!FGridSheet.isEmpty())
        cdg->setStyleSheet(FGridSheet);
    cdg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cdg->setSelectionBehavior(QAbstractItemView::SelectRows);
    cdg->setSelectionMode(QAbstractItemView::SingleSelection);
    cdg->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The titles keep the regular font: Qt would make those of the current
    // columns bold.
    cdg->horizontalHeader()->setHighlightSections(false);
    cdg->verticalHeader()->setDefaultSectionSize(cdg->fontMetrics().height() + 4);
    FGridModel = new TGridModel(this);

    layout->addWidget(Panel1);
    layout->addWidget(cdg, 1);
    layout->addWidget(Panel2);
}

TtavoF::~TtavoF()
{
    FormDestroy();
    if (tavoF == this)
        tavoF = nullptr;
}

void TtavoF::setGridStyleSheet(const QString &sheet)
{
    FGridSheet = sheet;
    if (cdg)
        cdg->setStyleSheet(sheet);
}

void TtavoF::linkDataSource(Tdm &module)
{
    FDm = &module;
    if (cdg)
        linkGrid();
}

void TtavoF::linkGrid()
{
    FGridModel->setSourceModel(&FDm->dsa);
    cdg->setModel(FGridModel);
    connect(&FDm->dsa, &QAbstractItemModel::modelReset, this, &TtavoF::setGridWidths);
    connect(&FDm->qa, &TQuery::currentRowChanged, this,
            [this](int row) { cdg->setCurrentIndex(FGridModel->index(row, 0)); });
    connect(&FDm->dsa, &TDataSource::fetchFailed, this, &dialogs::showError, Qt::QueuedConnection);
    setGridWidths();
}

void TtavoF::setGridWidths()
{
    // Display width in characters times the width of "0", plus 4, unless the
    // title is wider: the width of the cell. The grid line beside it comes on
    // top, as Qt counts it in the column. Where the font's digits take whole
    // pixels (MS Gothic on Windows) the style's margins need more than the
    // 4: the cell then takes what the style needs to show as many digits.
    const QFontMetrics fm(cdg->font());
    const int gridLine = cdg->showGrid() ? 1 : 0;
    QStyleOptionViewItem digits;
    digits.initFrom(cdg);
    digits.font = cdg->font();
    digits.features = QStyleOptionViewItem::HasDisplay;
    for (int col = 0; col < TGridModel::titles.size(); ++col) {
        const QString field = FDm->dsa.headerData(col, Qt::Horizontal).toString();
        const int chars = FDm->qa.displayWidth(field);
        const int byField = chars * fm.horizontalAdvance(QLatin1Char('0')) + 4;
        const int byTitle = fm.horizontalAdvance(TGridModel::titles[col]) + 4;
        digits.text = QString(chars, QLatin1Char('0'));
        const int byStyle = cdg->style()->sizeFromContents(QStyle::CT_ItemViewItem, &digits, QSize(), cdg).width();
        cdg->setColumnWidth(col, std::max({byField, byTitle, byStyle}) + gridLine);
    }
}

void TtavoF::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // By the first activation the window manager has framed the window:
    // place it again with its real frame.
    if (FStart == StartState::Shown || FStart == StartState::Painted) {
        keepOnScreen();
        FStart = FStart == StartState::Shown ? StartState::Framed : StartState::Started;
    }
    // Before the first frame the set-up waits for it.
    if (FStart == StartState::Started)
        dialogs::guarded([this] { FormActivate(); });
}

void TtavoF::keepOnScreen()
{
    const QScreen *s = screen();
    QSize frame = frameGeometry().size();
    // Until the window manager has framed the window, allow for a title bar.
    if (frame == size())
        frame.rheight() += style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    move(placeOnScreen(s->geometry(), s->availableGeometry(), frame, kDesignedPosition));
}

void TtavoF::onClick(QPushButton *button, void (TtavoF::*handler)())
{
    connect(button, &QPushButton::clicked, this, [this, handler] { runCommand(handler); });
}

void TtavoF::runCommand(void (TtavoF::*handler)())
{
    runCommand([this, handler] { (this->*handler)(); });
}

void TtavoF::runCommand(std::function<void()> command)
{
    if (FRunning) {
        FWaiting.append(std::move(command));
        return;
    }
    for (;;) {
        FRunning = true;
        dialogs::guarded(command);
        FRunning = false;
        if (std::exchange(FCloseRequested, false)) {
            FWaiting.clear();
            close();
            return;
        }
        if (FWaiting.isEmpty())
            return;
        command = FWaiting.takeFirst();
    }
}

void TtavoF::closeEvent(QCloseEvent *event)
{
    // Kept for the end of the command: a box it shows would drop it.
    if (FRunning) {
        FCloseRequested = true;
        event->ignore();
        return;
    }
    // Closing ends a download under way: the user decides.
    if (b01wbrow && b01wbrow->downloading()) {
        if (!dialogs::ask(QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞ中です｡中止して終了しますか?"))) {
            event->ignore();
            return;
        }
        b01wbrow->cancelDownloads();
    }
    QWidget::closeEvent(event);
}

void TtavoF::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Where the window system activates no window (no window manager), the
    // set-up after the first frame stands in for the first activation.
    if (FStart == StartState::Made) {
        keepOnScreen();
        FStart = StartState::Shown;
    }
}

void TtavoF::ensureSetUp()
{
    buildHiddenTabs();
    FormActivate();
}

void TtavoF::FormActivate()
{
    if (a00P->caption() != kFirstActivation)
        return;
    buildHiddenTabs();
    a00P->setCaption(QString());
    b02nvE->setText(kDownloadPage);
    uqa(1);
    uqa(2);
    pc->setCurrentWidget(ats);
}

void TtavoF::FormDestroy()
{
    // Clear the field before the object goes.
    std::unique_ptr<TVelFann> old = std::move(VelFann);
    old.reset();
}

void TtavoF::uqa(std::int32_t id)
{
    switch (id) {
    case 1:
        FDm->createTable();
        break;
    case 2:
        FDm->openView();
        break;
    case 3:
        dialogs::showMessage(importEndMessage(importRecords(kDataFile)));
        break;
    default:
        break;
    }
}

ImportSummary TtavoF::importKeepingTheLast(const QString &path)
{
    try {
        return importCsvFile(*FDm, path);
    } catch (const std::exception &e) {
        // The import is all or nothing: what the user asks first is said.
        if (idatano <= 0)
            throw;
        throw TavoError(failureMessage(e) + QStringLiteral("\nそれまでに読み込んだ %1件のﾃﾞｰﾀはそのままです｡").arg(idatano));
    }
}

ImportSummary TtavoF::importRecords(const QString &path)
{
    ensureSetUp();
    const ImportSummary s = importKeepingTheLast(path);
    FImportedFrom = QFileInfo(path).absoluteFilePath();
    idatano = s.count;
    idmx = s.highest.value_or(0);
    idmn = s.lowest.value_or(0);
    const QString none = QStringLiteral("-");
    setLabel(c01mxL2, s.highest ? QString::number(idmx) : none);
    setLabel(c02mnL2, s.lowest ? QString::number(idmn) : none);
    setLabel(c03knL2, QString::number(idatano));
    return s;
}

void TtavoF::importDroppedFile(const QString &path)
{
    // The file right under the count, before the period.
    QStringList lines = importEndMessage(importRecords(path)).split(QLatin1Char('\n'));
    lines.insert(1, QStringLiteral("ﾌｧｲﾙ: %1").arg(QDir::toNativeSeparators(path)));
    dialogs::showMessage(lines.join(QLatin1Char('\n')));
}

void TtavoF::setLabel(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
}

void TtavoF::a07rdBClick() { uqa(3); }

void TtavoF::a01rdbClick()
{
    ensureSetUp();
    b01wbrow->navigate(b02nvE->text());
    pc->setCurrentWidget(bts);
}

void TtavoF::a02lnbClick()
{
    ensureSetUp();
    if (!FDm->qa.isOpen() || idatano <= 0) {
        // Keep the previous network and drawing: an untrained one is no use.
        dialogs::showMessage(QStringLiteral("ﾃﾞｰﾀの読込をお願いします｡"));
        a07rdB->setFocus();
        return;
    }
    FormDestroy();
    // Stored only once trained: a run that fails leaves no half-trained network.
    TrainedNetwork run = trainForecastNetwork(*FDm, idatano, FSeed, FToday(), [this] {
        dialogs::showMessage(QStringLiteral("%1件 * 100回 ﾄﾚｰﾆﾝｸﾞ開始").arg(idatano));
    });
    FDm->qa.setRecNo(run.cursorRow);
    VelFann = std::move(run.net);
    FNormals = run.check.normals;
    FTrainedFrom = FImportedFrom;
    FTrainedOn = FToday();

    QImage bmp = a04img->picture();
    VelFann->CreateNeuronBmp(bmp);
    a04img->setPicture(bmp);
    // After the drawing, so the user sees what the warning is about; the
    // network stays and can still forecast. What the user did during the run
    // is handled first: the box would drop it, a request to close among it
    // (closeEvent keeps that for the end of the command, runCommand the
    // clicks of other commands).
    if (run.check.warns) {
        QCoreApplication::processEvents();
        dialogs::showMessage(trainingWarning(run.check));
    }
}

void TtavoF::a03ysBClick()
{
    ensureSetUp();
    if (!VelFann)
        return;
    const QDate dt = FToday();
    const std::vector<ForecastDay> days = forecastDays(*VelFann, dt, FNormals);
    a05cht->showForecast(days, forecastTitle(dt, QLocale()));
    FChartMenu->setForecast({days, FTrainedFrom, FTrainedOn});
}
