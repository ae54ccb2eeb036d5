#include "BrowserTestAccess.h"
#include "CsvFixtures.h"
#include "LiveNetworks.h"
#include "StoreState.h"
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestAccess.h"
#include "app/Dialogs.h"
#include "app/ImageBox.h"
#include "app/Look.h"
#include "app/Panel.h"
#include "app/Style.h"
#include "app/tavoU.h"
#include "browser/BrowserHost.h"
#include "data/Dm.h"

#include <qpa/qwindowsysteminterface.h>

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAreaSeries>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFontDatabase>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QScopeGuard>
#include <QTranslator>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>
#include <QValueAxis>

#include <cmath>
#include <numbers>
#include <map>
#include <optional>

namespace {

const QByteArray kHeader = kAgencyHeader;

QByteArray days(QDate from, int n)
{
    return dataLines(from, n, [](int i) { return 5 + (i * 7) % 25; });
}

// A seasonal year: 5 degrees in winter, 29 in summer.
QByteArray seasons(QDate from, int n)
{
    return dataLines(from, n, [from](int i) {
        const int dayOfYear = from.addDays(i).dayOfYear();
        return int(std::lround(17 - 12 * std::cos(2 * std::numbers::pi * (dayOfYear - 15) / 365.25)));
    });
}

bool tableExists()
{
    return ConnectionTestAccess::connected(dm->csq)
        && queryRows(*dm, QStringLiteral("select count(*) from sqlite_master where name = 'tavo'")) == QStringList{"1"};
}

// The locale that QLocale() gives, until the guard goes.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(FOld); }
    DefaultLocale(const DefaultLocale &) = delete;
    DefaultLocale &operator=(const DefaultLocale &) = delete;

private:
    QLocale FOld;
};

const std::map<QString, QWidget *> controls(TtavoF &f)
{
    return {
        {"tavoF", &f},          {"a00P", f.a00P},         {"a001clBB", f.a001clBB}, {"pc", f.pc},
        {"ats", f.ats},         {"bts", f.bts},           {"a01rdb", f.a01rdb},     {"a02lnb", f.a02lnb},
        {"a03ysB", f.a03ysB},   {"a04img", f.a04img},     {"a05cht", f.a05cht},     {"b01wbrow", f.b01wbrow},
        {"a06guidL", f.a06guidL}, {"b02nvE", f.b02nvE},   {"cts", f.cts},           {"Panel1", f.Panel1},
        {"Panel2", f.Panel2},   {"cdg", f.cdg},           {"a07rdB", f.a07rdB},     {"c01mxL1", f.c01mxL1},
        {"c01mxL2", f.c01mxL2}, {"c02mnL1", f.c02mnL1},   {"c02mnL2", f.c02mnL2},   {"c03knL1", f.c03knL1},
        {"c03knL2", f.c03knL2},
    };
}

QWidget *control(TtavoF &f, const QString &name)
{
    const auto all = controls(f);
    const auto it = all.find(name);
    return it == all.end() ? nullptr : it->second;
}

// The name of the control that w is or lies in (a view's viewport, say).
QString nameOf(TtavoF &f, const QWidget *w)
{
    const auto all = controls(f);
    for (; w; w = w->parentWidget()) {
        for (const auto &[name, c] : all) {
            if (c == w)
                return name;
        }
    }
    return QStringLiteral("(none)");
}

// What a control shows as its text: a caption, a tab's title, a chart's title.
QString textOf(TtavoF &f, QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *p = qobject_cast<TPanel *>(w))
        return p->caption();
    if (auto *c = qobject_cast<QChartView *>(w))
        return c->chart()->title();
    if (const int tab = f.pc->indexOf(w); tab >= 0)
        return f.pc->tabText(tab);
    return QString();
}

QDate dateOf(const QPointF &p) { return QDateTime::fromMSecsSinceEpoch(qint64(p.x())).date(); }

// The texts a chart shows (title, legend, axis labels), as laid out in its scene.
struct ShownText {
    QString text;
    QRectF box;
};
QList<ShownText> shownTexts(QChartView *view)
{
    QList<ShownText> shown;
    for (QGraphicsItem *item : view->scene()->items(Qt::AscendingOrder)) {
        const auto *t = dynamic_cast<QGraphicsTextItem *>(item);
        if (t && t->isVisible() && !t->toPlainText().isEmpty())
            shown.append({t->toPlainText(), t->sceneBoundingRect()});
    }
    return shown;
}

// The first two texts less than 2 px apart, or nothing.
QString touching(const QList<ShownText> &shown)
{
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            if (shown[i].box.adjusted(-1, -1, 1, 1).intersects(shown[j].box.adjusted(-1, -1, 1, 1)))
                return shown[i].text + QStringLiteral(" touches ") + shown[j].text;
        }
    }
    return QString();
}

// The temperature labels, top to bottom.
QStringList temperatureLabels(const QList<ShownText> &shown)
{
    QList<ShownText> labels;
    for (const ShownText &t : shown) {
        bool number = false;
        t.text.toDouble(&number);
        if (number)
            labels.append(t);
    }
    std::sort(labels.begin(), labels.end(), [](const ShownText &a, const ShownText &b) { return a.box.top() < b.box.top(); });
    QStringList texts;
    for (const ShownText &t : labels)
        texts << t.text;
    return texts;
}

// How many pixels of a picture, within a rectangle, are light (the marker's
// colour on the dark header).
int lightPixels(const QImage &picture, const QRect &within)
{
    int n = 0;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x)
            n += qGray(picture.pixel(x, y)) > 160 ? 1 : 0;
    }
    return n;
}

// The user's own browser, as Qt's handler of web addresses sees it: what a
// build without the web engine hands over.
class UsersBrowser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class TestWindow : public QObject, WindowFixture {
    Q_OBJECT

    QTemporaryDir dir;
    std::optional<CurrentDir> workingDir;
    QStringList messages;
    QStringList errors;
    std::function<void(const QString &)> onMessage;
    UsersBrowser usersBrowser;

    void writeData(const QByteArray &content) { writeTestFile(dir.filePath(QStringLiteral("data.csv")), content); }

    // Imports n seasonal days, trains and forecasts from kToday.
    void forecast(int n)
    {
        form->FormActivate();
        writeData(kHeader + seasons(QDate(2020, 1, 1), n));
        form->a07rdB->click();
        form->a02lnb->click();
        form->a03ysB->click();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    // The segment under the pointer: the chart's one series without a name.
    QLineSeries *highlight() const
    {
        for (QAbstractSeries *s : form->a05cht->chart()->series()) {
            if (s != form->Series1 && s->name().isEmpty())
                return qobject_cast<QLineSeries *>(s);
        }
        return nullptr;
    }

    // The chart's series of that name, in drawing order.
    QList<QAbstractSeries *> seriesNamed(const QString &name) const
    {
        QList<QAbstractSeries *> named;
        for (QAbstractSeries *s : form->a05cht->chart()->series()) {
            if (s->name() == name)
                named << s;
        }
        return named;
    }

private slots:
    void initTestCase()
    {
        workingDir.emplace(dir.path());
        dialogs::setMessageBox([this](const QString &t) {
            messages << t;
            if (onMessage)
                onMessage(t);
        });
        dialogs::setErrorBox([this](const QString &t) { errors << t; });
        QVERIFY(styleAsTheProgram());
        // Nothing leaves the test for a real browser.
        for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https")})
            QDesktopServices::setUrlHandler(scheme, &usersBrowser, "open");
    }
    void cleanupTestCase()
    {
        for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https")})
            QDesktopServices::unsetUrlHandler(scheme);
        workingDir.reset();
    }

    void init()
    {
        messages.clear();
        errors.clear();
        onMessage = nullptr;
        QFile::remove(dir.filePath(QStringLiteral("data.csv")));
        openWindow();
    }
    void cleanup()
    {
        closeWindow();
#ifdef TAVO_COUNT_FANN_NETWORKS
        QCOMPARE(liveNetworks(), 0);
#endif
    }

    // MS Gothic where it is installed, IPAGothic after it; a family that is
    // not installed is not asked for.
    void windowFontNamesInstalledFamilies()
    {
        const QStringList families = windowFont().families();
        QVERIFY(!families.isEmpty());
        QCOMPARE(families.last(), QStringLiteral("IPAGothic"));
        const QStringList installed = QFontDatabase::families();
        for (const QString &family : families)
            QVERIFY2(installed.contains(family, Qt::CaseInsensitive), qPrintable(family));
        QCOMPARE(windowFont().pixelSize(), 23);
    }

    void createdState()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("tavoF"));
        QCOMPARE(form->pos(), QPoint(190, 120));
        QCOMPARE(form->size(), QSize(904, 641));
        QCOMPARE(form->pc->count(), 3);
        QCOMPARE(form->pc->widget(0), form->ats);
        QCOMPARE(form->pc->widget(1), form->bts);
        QCOMPARE(form->pc->widget(2), form->cts);
        QCOMPARE(form->pc->currentWidget(), form->ats);
        QCOMPARE(form->font().pixelSize(), 23);
        QVERIFY(!form->font().bold());
        QVERIFY(!tableExists());
        const QStringList titles{"CNT", "年", "月", "日", "最高気温", "摘要"};
        for (int col = 0; col < titles.size(); ++col)
            QCOMPARE(form->cdg->model()->headerData(col, Qt::Horizontal).toString(), titles[col]);
    }

    // Every control: its parent, its place and size in the parent, and its
    // text at creation. A label is as large as its text in the window's font,
    // as Qt measures it (in IPAGothic at 23 px "最高気温" is 92 x 25); the
    // other sizes are the form's.
    void layout_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        const auto row = [](const char *name, const char *parent, QRect geometry, const char *text) {
            QTest::newRow(name) << QString::fromUtf8(parent) << geometry << QString::fromUtf8(text);
        };
        const QFontMetrics fm(windowFont());
        const auto label = [&row, &fm](const char *name, const char *parent, QPoint at, const char *text) {
            row(name, parent, QRect(at, fm.size(0, QString::fromUtf8(text))), text);
        };
        row("a00P", "tavoF", {0, 601, 904, 40}, "a00P");
        row("a001clBB", "a00P", {760, 8, 130, 25}, "閉じる(&C)");
        row("pc", "tavoF", {0, 0, 904, 601}, "");
        row("ats", "pc", {0, 0, 896, 562}, "気温予測");
        row("a04img", "ats", {184, 3, 377, 201}, "");
        label("a06guidL", "ats", {184, 224}, "翌日から1年間の最高気温を予測します");
        row("a01rdb", "ats", {24, 24, 120, 25}, "ﾃﾞｰﾀ取得");
        row("a02lnb", "ats", {24, 72, 120, 25}, "学習");
        row("a03ysB", "ats", {24, 208, 120, 25}, "気温予測");
        row("a05cht", "ats", {24, 255, 841, 289}, "TChart");
        row("a07rdB", "ats", {648, 24, 120, 25}, "ﾃﾞｰﾀ読込");
        row("bts", "pc", {0, 0, 896, 562}, "ﾌﾞﾗｳｻﾞ");
        row("b01wbrow", "bts", {0, 31, 896, 531}, "");
        row("b02nvE", "bts", {0, 0, 896, 31}, "b02nvE");
        row("cts", "pc", {0, 0, 896, 562}, "読込ﾃﾞｰﾀ");
        row("Panel1", "cts", {0, 0, 896, 40}, "");
        label("c01mxL1", "Panel1", {264, 8}, "最高気温");
        label("c01mxL2", "Panel1", {384, 8}, "c01mxL2");
        label("c02mnL1", "Panel1", {496, 8}, "(最高気温の)最低気温");
        label("c02mnL2", "Panel1", {756, 8}, "c02mnL2");
        label("c03knL1", "Panel1", {24, 8}, "件数");
        label("c03knL2", "Panel1", {104, 8}, "c03knL2");
        row("Panel2", "cts", {0, 522, 896, 40}, "");
        row("cdg", "cts", {0, 40, 896, 482}, "");
    }
    void layout()
    {
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QWidget *w = control(*form, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(w);
        QTEST(textOf(*form, w), "text");
        if (parent == QLatin1String("pc"))
            QVERIFY(form->pc->indexOf(w) >= 0);
        else
            QCOMPARE(w->parentWidget(), control(*form, parent));

        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Only the page on top is laid out.
        for (QWidget *page : {form->ats, form->bts, form->cts}) {
            if (page == w || page->isAncestorOf(w))
                form->pc->setCurrentWidget(page);
        }
        QTRY_COMPARE(w->geometry(), geometry);
    }

    void firstActivationRunsOnce()
    {
        // The set-up shows the forecast tab, whichever was on top.
        form->pc->setCurrentWidget(form->cts);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_VERIFY(form->a00P->caption().isEmpty());
        QCOMPARE(form->b02nvE->text(), QStringLiteral("https://www.data.jma.go.jp/risk/obsdl/index.php"));
        QVERIFY(tableExists());
        QVERIFY(dm->qa.isOpen());
        QCOMPARE(form->pc->currentWidget(), form->ats);
        QCOMPARE(QApplication::focusWidget(), form->a001clBB);
        QVERIFY(errors.isEmpty());

        // Later activations run no statement and leave the address and the tab alone.
        form->b02nvE->setText(QStringLiteral("typed by the user"));
        form->pc->setCurrentWidget(form->cts);
        dm->csq.execute(QStringLiteral("drop table tavo"));
        form->FormActivate();
        QCOMPARE(form->b02nvE->text(), QStringLiteral("typed by the user"));
        QCOMPARE(form->pc->currentWidget(), form->cts);
        QVERIFY(!tableExists());
    }

    // Only a bar captioned exactly "a00P" lets the set-up run.
    void activationFlagIsExact_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("runs");
        QTest::newRow("a00P") << "a00P" << true;
        QTest::newRow("other case") << "a00p" << false;
        QTest::newRow("longer") << "a00P " << false;
        QTest::newRow("shorter") << "a00" << false;
        QTest::newRow("empty") << "" << false;
    }
    void activationFlagIsExact()
    {
        QFETCH(QString, caption);
        QFETCH(bool, runs);
        form->a00P->setCaption(caption);
        form->FormActivate();
        QCOMPARE(tableExists(), runs);
        QCOMPARE(form->b02nvE->text() != QLatin1String("b02nvE"), runs);
        QCOMPARE(form->a00P->caption(), runs ? QString() : caption);
    }

    // The window appears before the store is made and before the hidden tabs
    // have their controls, and its bar already looks as the set-up leaves it:
    // the flag "a00P" is never on the screen.
    void firstFrameComesBeforeTheStore()
    {
        struct FirstPaint : QObject {
            TtavoF *form = nullptr;
            std::optional<QImage> bar;
            QString caption;
            bool store = false;
            bool hiddenTabs = false;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && !bar) {
                    caption = form->a00P->caption();
                    store = tableExists() || dm->qa.isOpen();
                    hiddenTabs = form->b02nvE || form->cdg || !form->bts->children().isEmpty()
                        || !form->cts->children().isEmpty();
                    bar = form->a00P->grab().toImage();
                }
                return false;
            }
        } spy;
        // The window as the program makes it.
        globals.reset();
        form = std::make_unique<TtavoF>();
        globals.emplace(form.get(), module.get());
        form->linkDataSource(*module);
        spy.form = form.get();
        form->installEventFilter(&spy);
        form->show();
        QTRY_VERIFY(spy.bar && form->a00P->caption().isEmpty());
        QVERIFY(tableExists());
        QVERIFY(dm->qa.isOpen());
        QVERIFY(errors.isEmpty());

        QCOMPARE(spy.caption, QStringLiteral("a00P"));
        QVERIFY(!spy.store);
        QVERIFY(!spy.hiddenTabs);
        // Made since, and linked: the grid shows the store's columns, the
        // address line the download page.
        QVERIFY(form->cdg && form->b02nvE && form->c03knL2);
        QVERIFY(form->cdg->model());
        QCOMPARE(form->cdg->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("最高気温"));
        QCOMPARE(form->b02nvE->text(), QStringLiteral("https://www.data.jma.go.jp/risk/obsdl/index.php"));
        QCOMPARE(form->a00P->grab().toImage(), *spy.bar);
        // Had the flag been drawn, the bar would differ.
        form->a00P->setCaption(QStringLiteral("a00P"));
        QVERIFY(form->a00P->grab().toImage() != *spy.bar);
    }

    // Clicks that come before the first frame, before the set-up that waits
    // for it, do what their buttons say: the store and the address are made
    // first.
    void clicksBeforeTheFirstPaint_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("said");  // messages, then errors (prefixed "error: ")
        const QString noModule = QStringLiteral("error: ﾌﾞﾗｳｻﾞのﾓｼﾞｭｰﾙが見つからないため､ﾍﾟｰｼﾞを開けません｡");
        QTest::newRow("ﾃﾞｰﾀ読込") << QStringList{"a07rdB"} << QStringList{"366件  読込を終了しました"};
        QTest::newRow("ﾃﾞｰﾀ読込 and 学習")
            << QStringList{"a07rdB", "a02lnb"} << QStringList{"366件  読込を終了しました", "366件 * 100回 ﾄﾚｰﾆﾝｸﾞ開始"};
        QTest::newRow("学習 first") << QStringList{"a02lnb"} << QStringList{"ﾃﾞｰﾀの読込をお願いします｡"};
        // Without the engine's module the address is checked and then the
        // module looked for: the error names the module, not the address.
        // Built without the engine, the user's own browser opens it.
        QTest::newRow("ﾃﾞｰﾀ取得") << QStringList{"a01rdb"}
                                  << (TAVO_WEB_ENGINE ? QStringList{noModule} : QStringList());
        QTest::newRow("気温予測") << QStringList{"a03ysB"} << QStringList();
    }
    void clicksBeforeTheFirstPaint()
    {
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, said);
        QTemporaryDir noModule;
        BrowserHost::setModuleDirectory(noModule.path());
        const auto restore = qScopeGuard([] { BrowserHost::setModuleDirectory({}); });
        writeData(kHeader + seasons(QDate(2023, 1, 1), 366));
        // The window as the program makes it.
        globals.reset();
        form = std::make_unique<TtavoF>();
        globals.emplace(form.get(), module.get());
        form->linkDataSource(*module);
        form->setTrainingSeed(7);
        form->setToday([] { return kToday; });
        struct FirstPaint : QObject {
            bool painted = false;
            bool eventFilter(QObject *, QEvent *event) override
            {
                painted = painted || event->type() == QEvent::Paint;
                return false;
            }
        } spy;
        form->installEventFilter(&spy);
        QStringList shown;
        QList<bool> paintedAtBox;
        onMessage = [&](const QString &text) {
            shown << text;
            paintedAtBox << spy.painted;
        };
        for (const QString &name : buttons)
            QMetaObject::invokeMethod(static_cast<QPushButton *>(control(*form, name)), &QPushButton::click,
                                      Qt::QueuedConnection);
        form->show();
        QTRY_VERIFY(spy.painted && form->a00P->caption().isEmpty());
        for (const QString &e : std::as_const(errors))
            shown << QStringLiteral("error: ") + e;
        // Then the training check may warn: its verdict is not the point here.
        QVERIFY2(shown.size() == said.size() || (buttons.contains(QStringLiteral("a02lnb")) && shown.size() == said.size() + 1
                                                 && shown.last().startsWith(QStringLiteral("この予想は信頼できません"))),
                 qPrintable(shown.join('\n')));
        for (qsizetype i = 0; i < said.size(); ++i)
            QVERIFY2(shown[i].startsWith(said[i]), qPrintable(shown[i]));
        // The commands ran before the first frame (the warning's box comes
        // once the run has let the window paint).
        QVERIFY(!paintedAtBox.mid(0, said.size()).contains(true));
        QCOMPARE(form->b02nvE->text(), QStringLiteral("https://www.data.jma.go.jp/risk/obsdl/index.php"));
        if (buttons.contains(QStringLiteral("a07rdB")))
            QCOMPARE(form->c03knL2->text(), QStringLiteral("366"));
        QCOMPARE(bool(WindowTestAccess::network(*form)), buttons.contains(QStringLiteral("a07rdB")) && buttons.contains(QStringLiteral("a02lnb")));
    }

    // Asking to close the window while the network trains ends the program
    // once the run is over, whether a warning follows or not; a click on
    // another command meanwhile runs after it. The boxes here run a modal
    // loop as the real ones do, which drops what the window is asked while
    // they are up; the requests come as the window system sends them.
    void closeDuringTraining_data()
    {
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("request"); // "close box", or the name of a button clicked
        QTest::addColumn<bool>("closed");
        QTest::newRow("close box, a warning follows") << true << "close box" << true;
        QTest::newRow("close box, no warning") << false << "close box" << true;
        QTest::newRow("閉じる, a warning follows") << true << "a001clBB" << true;
        QTest::newRow("閉じる, no warning") << false << "a001clBB" << true;
        QTest::newRow("気温予測, a warning follows") << true << "a03ysB" << false;
    }
    void closeDuringTraining()
    {
        QFETCH(bool, warning);
        QFETCH(QString, request);
        QFETCH(bool, closed);
        // The stations of trainingWarningAfterTheDrawing: a year is too short,
        // three mild years are learned by every network.
        writeData(kHeader + dataLines(QDate(2021, 1, 1), warning ? 365 : 1095, [](int i) {
                      return int(std::lround(20 + std::cos(2 * std::numbers::pi * (i - 201) / 365.25)));
                  }));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(form->a00P->caption().isEmpty());
        form->a07rdB->click();
        QWindow *window = form->windowHandle();
        const auto ask = [&] {
            if (request == QLatin1String("close box")) {
                QWindowSystemInterface::handleCloseEvent(window);
                return;
            }
            QWidget *b = control(*form, request);
            const QPointF at = b->mapTo(form.get(), b->rect().center());
            const QPointF global = form->mapToGlobal(at);
            QWindowSystemInterface::handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton,
                                                     QEvent::MouseButtonPress);
            QWindowSystemInterface::handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton,
                                                     QEvent::MouseButtonRelease);
        };
        onMessage = [&](const QString &text) {
            QDialog box(form.get());
            box.setModal(true);
            QTimer::singleShot(0, &box, [&box] {
                QCoreApplication::processEvents();
                box.accept();
            });
            box.exec();
            // The user asks while the run that follows this box goes on.
            if (text.endsWith(QStringLiteral("ﾄﾚｰﾆﾝｸﾞ開始")))
                ask();
        };
        messages.clear();
        form->a02lnb->click();
        QCOMPARE(messages.size(), warning ? 2 : 1);
        QVERIFY(WindowTestAccess::network(*form));
        if (closed) {
            QTRY_VERIFY(!form->isVisible());
        } else {
            QTRY_COMPARE(form->Series1->count(), 366);
            QVERIFY(form->isVisible());
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    // The style's sheet styles the grid alone (its titles, lines and
    // tooltips): the program hands it to the grid instead of the whole
    // application, so no other widget is wrapped and re-polished for it, and
    // the forecast tab and the bar look the same with it and without it.
    void styleSheetOnTheGridAlone()
    {
        const QString sheet = qApp->styleSheet();
        const auto restore = qScopeGuard([&] { qApp->setStyleSheet(sheet); });
        QString gridSheet;
        qApp->setStyleSheet(QString());
        QVERIFY(applyStyle(QStringLiteral("WINDOWSDARK"), &gridSheet));
        QCOMPARE(gridSheet, sheet);
        QVERIFY(qApp->styleSheet().isEmpty());

        form->show();
        QTRY_VERIFY(form->a00P->caption().isEmpty());
        const QImage forecast = form->grab().toImage();
        form->pc->setCurrentWidget(form->cts);
        const QImage titles = form->cdg->horizontalHeader()->grab().toImage();
        form->pc->setCurrentWidget(form->ats);

        form->setGridStyleSheet(gridSheet);
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(form->grab().toImage(), forecast);
        form->pc->setCurrentWidget(form->cts);
        QVERIFY(form->cdg->horizontalHeader()->grab().toImage() != titles);
        // A grid made after the sheet was given gets it too.
        TtavoF later;
        later.setGridStyleSheet(gridSheet);
        WindowTestAccess::buildHiddenTabs(later);
        QCOMPARE(later.cdg->styleSheet(), gridSheet);
    }

    // Right after start-up the close button holds the focus: Enter or Space ends the program.
    void closeButtonTakesTheFirstKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }
    void closeButtonTakesTheFirstKey()
    {
        QFETCH(int, key);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_VERIFY(form->a00P->caption().isEmpty());
        QCOMPARE(QApplication::focusWidget(), form->a001clBB);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY(!form->isVisible());
    }

    // Tab on "気温予測" goes ﾃﾞｰﾀ取得, 学習, 気温予測, the chart, ﾃﾞｰﾀ読込: not the order of the screen.
    void keyboardOrderOnTheForecastTab()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->a01rdb->setFocus();
        QStringList order{nameOf(*form, QApplication::focusWidget())};
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << nameOf(*form, QApplication::focusWidget());
        }
        QCOMPARE(order, (QStringList{"a01rdb", "a02lnb", "a03ysB", "a05cht", "a07rdB"}));
    }

    // Ctrl+Tab and Ctrl+PageDown show the next tab, Ctrl+Shift+Tab and
    // Ctrl+PageUp the one before, round the ends, from wherever the focus
    // is: a grid cell among 3,653 rows as anywhere else. Keys come as the
    // window system sends them (Shift+Tab as Backtab with Shift).
    void tabSwitchKeys_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("shown"); // the tab then on top
        const int ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("Ctrl+Tab in the grid") << "cdg" << int(Qt::Key_Tab) << ctrl << "ats";
        QTest::newRow("Ctrl+PageDown in the grid") << "cdg" << int(Qt::Key_PageDown) << ctrl << "ats";
        QTest::newRow("Ctrl+Shift+Tab in the grid") << "cdg" << int(Qt::Key_Backtab) << ctrlShift << "bts";
        QTest::newRow("Ctrl+Shift+Tab as Tab with Shift") << "cdg" << int(Qt::Key_Tab) << ctrlShift << "bts";
        QTest::newRow("Ctrl+PageUp in the grid") << "cdg" << int(Qt::Key_PageUp) << ctrl << "bts";
        QTest::newRow("Ctrl+Tab on the close button") << "a001clBB" << int(Qt::Key_Tab) << ctrl << "bts";
        QTest::newRow("Ctrl+PageDown in the chart") << "a05cht" << int(Qt::Key_PageDown) << ctrl << "bts";
        QTest::newRow("Ctrl+PageUp on ﾃﾞｰﾀ取得") << "a01rdb" << int(Qt::Key_PageUp) << ctrl << "cts";
        QTest::newRow("Ctrl+Tab in the address line") << "b02nvE" << int(Qt::Key_Tab) << ctrl << "cts";
        QTest::newRow("Ctrl+Shift+Tab in the address line") << "b02nvE" << int(Qt::Key_Backtab) << ctrlShift << "ats";
    }
    void tabSwitchKeys()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, shown);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_VERIFY(form->a00P->caption().isEmpty());
        writeData(kHeader + days(QDate(2015, 1, 1), 3653));
        form->a07rdB->click();
        QWidget *start = control(*form, from);
        for (QWidget *page : {form->ats, form->bts, form->cts}) {
            if (page->isAncestorOf(start))
                form->pc->setCurrentWidget(page);
        }
        start->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), start);
        const QModelIndex cell = form->cdg->model()->index(200, 3);
        form->cdg->setCurrentIndex(cell);

        QTest::keyClick(form->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(form->pc->currentWidget(), control(*form, shown));
        // The key did nothing else: the grid's cursor stays where it was.
        QCOMPARE(form->cdg->currentIndex(), cell);
        // The focus went along to the page shown (the bar's button stays).
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (start->parentWidget() == form->a00P)
            QCOMPARE(focus, start);
        else
            QVERIFY2(form->pc->currentWidget()->isAncestorOf(focus), qPrintable(nameOf(*form, focus)));
        QVERIFY(errors.isEmpty());
    }

    // In the grid Tab and Shift+Tab move from cell to cell (Tab from the
    // last cell of a row to the first of the next), but Shift+Tab on the
    // first cell, or with no cell current, leaves the grid for the control
    // before it, the tabs: not for the last row read so far.
    void shiftTabLeavesTheGridAtItsFirstCell_data()
    {
        QTest::addColumn<QPoint>("cell"); // column, row; (-1, -1): none
        QTest::addColumn<int>("key");
        QTest::addColumn<QPoint>("then"); // the cell current after the key; (-1, -1): the grid was left
        QTest::newRow("Shift+Tab on the first cell") << QPoint(0, 0) << int(Qt::Key_Backtab) << QPoint(-1, -1);
        QTest::newRow("Shift+Tab without a current cell") << QPoint(-1, -1) << int(Qt::Key_Backtab) << QPoint(-1, -1);
        QTest::newRow("Shift+Tab on the second cell") << QPoint(1, 0) << int(Qt::Key_Backtab) << QPoint(0, 0);
        QTest::newRow("Shift+Tab at the start of row 2") << QPoint(0, 1) << int(Qt::Key_Backtab) << QPoint(5, 0);
        QTest::newRow("Tab at the end of row 1") << QPoint(5, 0) << int(Qt::Key_Tab) << QPoint(0, 1);
        QTest::newRow("Tab on the first cell") << QPoint(0, 0) << int(Qt::Key_Tab) << QPoint(1, 0);
    }
    void shiftTabLeavesTheGridAtItsFirstCell()
    {
        QFETCH(QPoint, cell);
        QFETCH(int, key);
        QFETCH(QPoint, then);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_VERIFY(form->a00P->caption().isEmpty());
        writeData(kHeader + days(QDate(2015, 1, 1), 3653));
        form->a07rdB->click();
        form->pc->setCurrentWidget(form->cts);
        form->cdg->setFocus(Qt::TabFocusReason);
        form->cdg->setCurrentIndex(cell.y() < 0 ? QModelIndex() : form->cdg->model()->index(cell.y(), cell.x()));

        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::keyClick(form->windowHandle(), Qt::Key(key), modifiers);
        QCOMPARE(form->pc->currentWidget(), form->cts);
        if (then.y() < 0) {
            QCOMPARE(QApplication::focusWidget(), form->pc->tabBar());
            return;
        }
        QCOMPARE(QApplication::focusWidget(), form->cdg);
        QCOMPARE(form->cdg->currentIndex(), form->cdg->model()->index(then.y(), then.x()));
    }

    void importTrainForecast()
    {
        form->FormActivate();
        QFile::copy(QStringLiteral(TAVO_SAMPLE_DIR "/jma-daily-max-separate.csv"), dir.filePath("data.csv"));

        form->a07rdB->click();
        QCOMPARE(messages, QStringList{"5件  読込を終了しました\n期間: 2024/7/1～2024/7/5(5日)"});
        QCOMPARE(form->c01mxL2->text(), QStringLiteral("355"));
        QCOMPARE(form->c02mnL2->text(), QStringLiteral("294"));
        QCOMPARE(form->c03knL2->text(), QStringLiteral("5"));
        QCOMPARE(form->cdg->model()->rowCount(), 5);
        QCOMPARE(form->pc->currentWidget(), form->ats); // the import does not switch tabs

        messages.clear();
        form->a02lnb->click();
        // Five days of July: too few, and the forecast's other months have no record.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0], QStringLiteral("5件 * 100回 ﾄﾚｰﾆﾝｸﾞ開始"));
        const QString months = QStringLiteral("1月､2月､3月､4月､5月､6月､8月､9月､10月､11月､12月");
        const QStringList box = messages[1].split(QLatin1Char('\n'));
        QCOMPARE(box.size(), 5);
        QCOMPARE(box[0], QStringLiteral("この予想は信頼できません｡"));
        QCOMPARE(box[1], QStringLiteral("ﾃﾞｰﾀは 2024/07/01～2024/07/05 の 5日分です｡3年分に満たないﾃﾞｰﾀでは､ﾈｯﾄﾜｰｸは季節の変化をうまく学習できません｡"));
        QCOMPARE(box[2], QStringLiteral("ﾃﾞｰﾀには %1 の記録がなく､その月の予想には根拠がありません｡").arg(months));
        QVERIFY2(box[3].startsWith(QStringLiteral("予想と平年値の差 ")), qPrintable(box[3]));
        QCOMPARE(box[4], QStringLiteral("%1 の記録も含む､1年を通したﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡").arg(months));
        QVERIFY(WindowTestAccess::network(*form));
        QCOMPARE(form->a04img->picture().size(), QSize(400, 300));
        QCOMPARE(form->a04img->drawnRect(), QRect(0, 0, 268, 201));
        QCOMPARE(dm->qa.recNo(), 4); // the cursor stays on the last row
        QCOMPARE(form->cdg->currentIndex().row(), 4);

        messages.clear();
        form->a03ysB->click();
        QVERIFY(messages.isEmpty());
        QVERIFY(errors.isEmpty());
        const auto points = form->Series1->points();
        QCOMPARE(points.size(), 366);
        QCOMPARE(dateOf(points.first()), QDate(2024, 8, 15)); // today, not tomorrow
        QCOMPARE(dateOf(points.last()), QDate(2025, 8, 15));
        QVERIFY(!form->a05cht->chart()->legend()->isVisible());
    }

    // The title and the bottom axis give dates as yyyy/mm/dd with the
    // locale's separator; the Y axis holds the whole curve.
    void forecastChart_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("axisFormat");
        QTest::addColumn<QString>("period");
        QTest::newRow("ja_JP") << "ja_JP" << "2024/08/15～1年間の最高気温予想" << "yyyy/MM/dd"
                               << "2024/08/15～2025/08/15";
        // Qt 6.4 writes German short dates as "15.08.24".
        QTest::newRow("de_DE") << "de_DE" << "2024.08.15～1年間の最高気温予想" << "yyyy.MM.dd"
                               << "2024.08.15～2025.08.15";
    }
    void forecastChart()
    {
        QFETCH(QString, locale);
        const DefaultLocale guard{QLocale(locale)};
        forecast(800);
        QChart *chart = form->a05cht->chart();
        QTEST(chart->title(), "title");
        const auto *x = qobject_cast<QDateTimeAxis *>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(x);
        QTEST(x->format(), "axisFormat");
        QCOMPARE(x->min().date(), QDate(2024, 8, 15));
        QCOMPARE(x->max().date(), QDate(2025, 8, 15));
        QVERIFY(!chart->legend()->isVisible());
        QCOMPARE(form->Series1->pen().color(), QColor(68, 102, 163));
        QVERIFY(!form->Series1->pointsVisible());
        QVERIFY(form->a05cht->renderHints() & QPainter::Antialiasing);

        const auto points = form->Series1->points();
        QCOMPARE(points.size(), 366);
        const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                     [](QPointF a, QPointF b) { return a.y() < b.y(); });
        const auto *y = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).value(0));
        QVERIFY(y);
        const QString range =
            QStringLiteral("axis %1..%2, curve %3..%4").arg(y->min()).arg(y->max()).arg(low->y()).arg(high->y());
        QVERIFY2(y->min() <= low->y() && high->y() <= y->max(), qPrintable(range));
        // Fitted to the curve, not left as the empty chart has it (-25..55).
        QVERIFY2(y->min() != -25.0 && y->max() != 55.0, qPrintable(range));
        QVERIFY(high->y() - low->y() > 5); // it learned the seasons: a curve, not a line

        // A screen reader hears the chart's name, the period and the range.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(form->a05cht);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("最高気温予想のｸﾞﾗﾌ"));
        const QString description = a->text(QAccessible::Description);
        QFETCH(QString, period);
        QVERIFY2(description.startsWith(period), qPrintable(description));
        const auto m = QRegularExpression(QStringLiteral("(-?\\d+[.,]\\d)℃～(-?\\d+[.,]\\d)℃")).match(description);
        QVERIFY2(m.hasMatch(), qPrintable(description));
        // To a tenth of a degree.
        QVERIFY(std::abs(m.captured(1).replace(',', '.').toDouble() - low->y()) <= 0.05);
        QVERIFY(std::abs(m.captured(2).replace(',', '.').toDouble() - high->y()) <= 0.05);
    }

    // The pointer on the curve between two days lights that segment, and
    // only while it is there.
    void hoverLightsTheSegmentUnderThePointer()
    {
        forecast(800);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const auto points = form->Series1->points();
        QCOMPARE(points.size(), 366);
        QLineSeries *lit = highlight();
        QVERIFY(lit);
        QCOMPARE(lit->count(), 0);

        // Halfway between 2024/11/23 (day 100) and the day after, on the line.
        const QPointF between = (points[100] + points[101]) / 2;
        QChart *chart = form->a05cht->chart();
        const QPoint at = form->a05cht->mapFromScene(chart->mapToScene(chart->mapToPosition(between, form->Series1)));
        QWidget *viewport = form->a05cht->viewport();
        QTest::mouseMove(viewport, QPoint(at.x(), 5)); // above the curve first
        QTest::mouseMove(viewport, at);
        QTRY_COMPARE(lit->count(), 2);
        QCOMPARE(dateOf(lit->at(0)), QDate(2024, 11, 23));
        QCOMPARE(lit->points(), (QList<QPointF>{points[100], points[101]}));

        QTest::mouseMove(viewport, QPoint(at.x(), 5));
        QTRY_COMPARE(lit->count(), 0);
    }

    // One day of the forecast as the chart's tooltip gives it: the date as
    // the title writes it, the temperature to a tenth.
    void dayValueText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("temperature");
        QTest::addColumn<QString>("text");
        QTest::newRow("ja_JP") << "ja_JP" << 12.34 << "2027/03/14 12.3℃";
        QTest::newRow("rounded up") << "ja_JP" << 29.96 << "2027/03/14 30.0℃";
        QTest::newRow("below zero") << "ja_JP" << -3.26 << "2027/03/14 -3.3℃";
        QTest::newRow("just below zero: no -0.0") << "ja_JP" << -0.04 << "2027/03/14 0.0℃";
        QTest::newRow("de_DE") << "de_DE" << 12.34 << "2027.03.14 12,3℃";
    }
    void dayValueText()
    {
        QFETCH(QString, locale);
        QFETCH(double, temperature);
        QTEST(::dayValueText(QDate(2027, 3, 14), temperature, QLocale(locale)), "text");
    }

    // On the curve a tooltip gives the day nearer the pointer and its value;
    // it follows the pointer along the curve and goes when the pointer leaves.
    void hoverShowsTheDaysValue()
    {
        const DefaultLocale guard{QLocale(QLocale::Japanese, QLocale::Japan)};
        forecast(800);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Days 100 to 103 (2024/11/23 to 2024/11/26) with values known here.
        QList<QPointF> points = form->Series1->points();
        QCOMPARE(points.size(), 366);
        const double values[] = {12.34, 14.0, -0.04, -3.26};
        for (int i = 0; i < 4; ++i)
            points[100 + i].setY(values[i]);
        form->Series1->replace(points);
        QChart *chart = form->a05cht->chart();
        QWidget *viewport = form->a05cht->viewport();
        const auto on = [&](int day, double towardNext) {
            const QPointF value = points[day] + (points[day + 1] - points[day]) * towardNext;
            return form->a05cht->mapFromScene(chart->mapToScene(chart->mapToPosition(value, form->Series1)));
        };
        QTest::mouseMove(viewport, QPoint(on(100, 0.25).x(), 5)); // above the curve
        QVERIFY(!QToolTip::isVisible());
        QTest::mouseMove(viewport, on(100, 0.25));
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("2024/11/23 12.3℃"));
        QTest::mouseMove(viewport, on(100, 0.75));
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("2024/11/24 14.0℃"));
        // Moving within a segment keeps it lit: the highlight drawn over the
        // curve does not take the pointer away from it.
        for (double along : {0.6, 0.5, 0.4}) {
            QTest::mouseMove(viewport, on(100, along));
            QCOMPARE(highlight()->points(), (QList<QPointF>{points[100], points[101]}));
        }
        QTest::mouseMove(viewport, on(102, 0.2));
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("2024/11/25 0.0℃"));
        QTest::mouseMove(viewport, on(102, 0.9));
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("2024/11/26 -3.3℃"));
        // The highlight goes along.
        QCOMPARE(highlight()->points(), (QList<QPointF>{points[102], points[103]}));

        QTest::mouseMove(viewport, QPoint(on(102, 0.9).x(), 5));
        QTRY_VERIFY(!QToolTip::isVisible());
        QCOMPARE(highlight()->count(), 0);
    }

    void forecastSpanAndRepeats()
    {
        form->FormActivate();
        writeData(kHeader + days(QDate(2020, 1, 1), 800));
        form->a07rdB->click();
        form->a02lnb->click();
        form->setToday([] { return QDate(2027, 6, 1); });
        form->a03ysB->click();
        const auto first = form->Series1->points();
        form->a03ysB->click();
        const auto second = form->Series1->points();
        QCOMPARE(second.size(), 366); // replaced, not added
        QCOMPARE(second, first);      // the network did not change
        const double leapDay = double(QDate(2028, 2, 29).startOfDay().toMSecsSinceEpoch());
        QVERIFY(std::any_of(second.begin(), second.end(), [&](const QPointF &p) { return p.x() == leapDay; }));
        // Consecutive days: every point one calendar day after the one before.
        for (int i = 1; i < second.size(); ++i)
            QCOMPARE(dateOf(second[i]), dateOf(second[i - 1]).addDays(1));
    }

    // Without a working browser module "ﾃﾞｰﾀ取得" says why in the error box
    // and the tab stays; the other three commands work as before.
    void brokenBrowserModule_data()
    {
        QTest::addColumn<QString>("content"); // of the module file; none: no file
        QTest::addColumn<QString>("message"); // %1: the path of the module file
        QTest::newRow("missing") << QString()
                                 << "ﾌﾞﾗｳｻﾞのﾓｼﾞｭｰﾙが見つからないため､ﾍﾟｰｼﾞを開けません｡\n探した場所: %1";
        QTest::newRow("not a library") << "not a library"
                                       << "ﾌﾞﾗｳｻﾞのﾓｼﾞｭｰﾙ「%1」を読み込めませんでした: ";
        QTest::newRow("a library without the factory") << "module_without_factory"
                                                       << "ﾌﾞﾗｳｻﾞのﾓｼﾞｭｰﾙ「%1」は正しいﾓｼﾞｭｰﾙではありません｡";
    }
    void brokenBrowserModule()
    {
#if !TAVO_WEB_ENGINE
        QSKIP("built without the web engine: there is no module to load");
#else
        QFETCH(QString, content);
        QFETCH(QString, message);
        QTemporaryDir moduleDir;
        QString folder = moduleDir.path();
        if (content == QLatin1String("module_without_factory"))
            folder = QStringLiteral(TAVO_MODULE_WITHOUT_FACTORY_DIR);
        else if (!content.isNull())
            writeTestFile(QDir(folder).filePath(QStringLiteral(TAVO_BROWSER_MODULE_NAME)), content.toUtf8());
        const QString modulePath = QDir(folder).absoluteFilePath(QStringLiteral(TAVO_BROWSER_MODULE_NAME));
        QVERIFY(content.isNull() != QFileInfo::exists(modulePath));
        BrowserHost::setModuleDirectory(folder);
        const auto restore = qScopeGuard([] { BrowserHost::setModuleDirectory({}); });

        form->FormActivate();
        for (int attempt = 0; attempt < 2; ++attempt) {
            errors.clear();
            form->a01rdb->click();
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors[0].startsWith(message.arg(modulePath)), qPrintable(errors[0]));
            QCOMPARE(form->pc->currentWidget(), form->ats);
            QVERIFY(!BrowserHostTestAccess::viewMade(*form->b01wbrow));
        }
        QVERIFY(messages.isEmpty());

        errors.clear();
        forecast(366);
        QCOMPARE(messages.first(), QStringLiteral("366件  読込を終了しました\n期間: 2020/1/1～2020/12/31(366日)"));
        QCOMPARE(form->c03knL2->text(), QStringLiteral("366"));
        QVERIFY(WindowTestAccess::network(*form));
        QCOMPARE(form->Series1->count(), 366);
#endif
    }

    // Built without the web engine (MinGW on Windows), the tab says in two
    // lines what to do, and ﾃﾞｰﾀ取得 hands the address to the user's own
    // browser, but for one that would start another program.
    void dataButtonOpensTheUsersBrowser()
    {
        if (TAVO_WEB_ENGINE)
            QSKIP("built with the web engine: the page opens in the program's own tab (test_browser)");
        form->FormActivate();
        const auto *note = form->b01wbrow->findChild<QLabel *>(QStringLiteral("systemBrowserNote"));
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("「ﾃﾞｰﾀ取得」で､気象庁のﾀﾞｳﾝﾛｰﾄﾞﾍﾟｰｼﾞをお使いのﾌﾞﾗｳｻﾞで開きます｡\n"
                                              "ﾀﾞｳﾝﾛｰﾄﾞした CSV は「data.csv」としてﾌｫﾙﾀﾞ「%1」に保存するか､"
                                              "このｳｨﾝﾄﾞｳにﾄﾞﾛｯﾌﾟしてください｡")
                                   .arg(QDir::toNativeSeparators(dir.path())));
        usersBrowser.opened.clear();
        form->b02nvE->setText(QStringLiteral("https://www.data.jma.go.jp/risk/obsdl/index.php"));
        form->a01rdb->click();
        QCOMPARE(errors, QStringList());
        QCOMPARE(usersBrowser.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.data.jma.go.jp/risk/obsdl/index.php"))});
        QCOMPARE(form->pc->currentWidget(), form->bts);

        form->pc->setCurrentWidget(form->ats);
        form->b02nvE->setText(QStringLiteral("file:///C:/Windows/notepad.exe"));
        form->a01rdb->click();
        QCOMPARE(errors, QStringList{QStringLiteral("ｱﾄﾞﾚｽ「file:///C:/Windows/notepad.exe」はお使いのﾌﾞﾗｳｻﾞで開けません｡"
                                                    "開けるのは http: と https: のｱﾄﾞﾚｽです｡")});
        QCOMPARE(usersBrowser.opened.size(), 1);
        QCOMPARE(form->pc->currentWidget(), form->ats);
    }

    void secondTrainingReleasesTheFirstNetworkFirst()
    {
        form->FormActivate();
        writeData(kHeader + days(QDate(2024, 1, 1), 30));
        form->a07rdB->click();
        form->a02lnb->click();
#ifdef TAVO_COUNT_FANN_NETWORKS
        QCOMPARE(liveNetworks(), 1);
        int liveAtStartMessage = -1;
        onMessage = [&](const QString &) { liveAtStartMessage = liveNetworks(); };
        form->a02lnb->click();
        QCOMPARE(liveAtStartMessage, 1);
        QCOMPARE(liveNetworks(), 1);
#endif

        // A run that fails on the way stores no half-trained network.
        onMessage = nullptr;
        dm->csq.execute(QStringLiteral("update tavo set TAVOH = 'warm' where CNT = 3"));
        form->uqa(2);
        form->a02lnb->click();
        QCOMPARE(errors.size(), 1);
        QVERIFY(!WindowTestAccess::network(*form));
#ifdef TAVO_COUNT_FANN_NETWORKS
        QCOMPARE(liveNetworks(), 0);
#endif
        form->a03ysB->click(); // nothing to forecast with: nothing happens
        QCOMPARE(form->Series1->count(), 0);
    }

    void trainingWithoutDataKeepsEverything()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->FormActivate();
        form->a02lnb->click();
        QCOMPARE(messages, QStringList{"ﾃﾞｰﾀの読込をお願いします｡"});
        QTRY_COMPARE(QApplication::focusWidget(), form->a07rdB);
        QVERIFY(!WindowTestAccess::network(*form));
        QVERIFY(form->a04img->picture().isNull());

        // A file without data lines is refused and changes nothing: the ten
        // records, their count and extremes, the network and its drawing
        // stay, and "学習" then trains on those ten records.
        writeData(kHeader + days(QDate(2024, 1, 1), 10));
        form->a07rdB->click();
        form->a02lnb->click();
        TVelFann *trained = WindowTestAccess::network(*form);
        const QImage drawing = form->a04img->picture();
        QVERIFY(trained && !drawing.isNull());
        writeData(kHeader);
        messages.clear();
        form->a07rdB->click();
        QCOMPARE(errors, QStringList{"ﾌｧｲﾙ「data.csv」にﾃﾞｰﾀの行が見つかりません(全 6 行)｡\n"
                                     "日付で始まる行がありません｡日ごとの行は「2024/7/1,29.4,8,1」か「2024,7,1,29.4,8,1」の形です｡\n"
                                     "それまでに読み込んだ 10件のﾃﾞｰﾀはそのままです｡"});
        QVERIFY(messages.isEmpty());
        QCOMPARE(form->c01mxL2->text(), QStringLiteral("297"));
        QCOMPARE(form->c02mnL2->text(), QStringLiteral("50"));
        QCOMPARE(form->c03knL2->text(), QStringLiteral("10"));
        QCOMPARE(viewRowCount(*dm), 10);
        QCOMPARE(WindowTestAccess::network(*form), trained);
        QCOMPARE(form->a04img->picture(), drawing);
        form->a02lnb->click();
        QCOMPARE(messages.value(0), QStringLiteral("10件 * 100回 ﾄﾚｰﾆﾝｸﾞ開始"));
        QVERIFY(WindowTestAccess::network(*form));
    }

    void forecastBeforeTrainingDoesNothing()
    {
        form->FormActivate();
        form->a03ysB->click();
        QCOMPARE(form->Series1->count(), 0);
        QCOMPARE(form->a05cht->chart()->title(), QStringLiteral("TChart"));
        QVERIFY(form->a05cht->chart()->legend()->isVisible());
        // The legend names the one series, and nothing else.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QStringList legend;
        for (const QLegendMarker *m : form->a05cht->chart()->legend()->markers()) {
            if (m->isVisible())
                legend << m->label();
        }
        QCOMPARE(legend, QStringList{"Series1"});
        QVERIFY(messages.isEmpty() && errors.isEmpty());
    }

    void failedImportShowsAnErrorAndKeepsTheLastOne()
    {
        form->FormActivate();
        // Qt's checker follows the grid's model through the imports, the
        // refused ones included: every answer a view relies on stays
        // consistent. It fetches no rows itself, as no view does in the
        // middle of a reset.
        QAbstractItemModelTester tester(form->cdg->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        tester.setUseFetchMore(false);
        form->a07rdB->click(); // no data.csv yet
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(QStringLiteral("data.csv")));
        QCOMPARE(form->c03knL2->text(), QStringLiteral("c03knL2"));

        writeData(kHeader + days(QDate(2024, 1, 1), 20));
        form->a07rdB->click();
        writeData(kHeader + days(QDate(2024, 1, 1), 5) + "2024/1/6,warm,8,1\r\n");
        errors.clear();
        messages.clear();
        form->a07rdB->click();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("12 行目")), qPrintable(errors[0]));
        QVERIFY(messages.isEmpty());
        QCOMPARE(form->c03knL2->text(), QStringLiteral("20"));
        QCOMPARE(WindowTestAccess::datano(*form), 20);
        QCOMPARE(form->cdg->model()->rowCount(), 20);
        // The window still works.
        form->a02lnb->click();
        QVERIFY(WindowTestAccess::network(*form));
    }

    // A refused line is quoted as the file's text, whatever its bytes: a
    // Shift-JIS line with its own characters, bytes that are no character
    // and control characters as "?", never as byte codes. The box says that
    // the records loaded before are still there, and says nothing of them
    // when there are none.
    void refusalQuotesTheLineAsText_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("loadedBefore");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("Shift-JIS kana") << shiftJis(QStringLiteral("1996/5/8,たかい,8,1")) << true
                                        << "「1996/5/8,たかい,8,1」";
        QTest::newRow("Shift-JIS kanji") << shiftJis(QStringLiteral("1996/5/8,高い,8,1")) << true << "「1996/5/8,高い,8,1」";
        QTest::newRow("half-width katakana") << shiftJis(QStringLiteral("1996/5/8,ﾀｶｲ,8,1")) << true << "「1996/5/8,ﾀｶｲ,8,1」";
        QTest::newRow("a backslash's byte in a kanji") << shiftJis(QStringLiteral("1996/5/8,表,8,1")) << true
                                                       << "「1996/5/8,表,8,1」";
        QTest::newRow("bytes that are no character") << QByteArray("1996/5/8,\x80\xff,8,1") << true << "「1996/5/8,??,8,1」";
        QTest::newRow("a control character") << QByteArray("1996/5/8,\x1b[31m,8,1") << true << "「1996/5/8,?[31m,8,1」";
        QTest::newRow("nothing loaded before") << shiftJis(QStringLiteral("1996/5/8,たかい,8,1")) << false
                                               << "「1996/5/8,たかい,8,1」";
    }
    void refusalQuotesTheLineAsText()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, loadedBefore);
        QFETCH(QString, quoted);
        form->FormActivate();
        if (loadedBefore) {
            writeData(kHeader + days(QDate(1996, 1, 1), 20));
            form->a07rdB->click();
            QCOMPARE(form->c03knL2->text(), QStringLiteral("20"));
        }
        writeData(kHeader + days(QDate(1996, 5, 1), 7) + line + "\r\n");
        messages.clear();
        form->a07rdB->click();
        QCOMPARE(errors.size(), 1);
        const QString box = errors[0];
        QVERIFY2(box.contains(QStringLiteral("の 14 行目を")), qPrintable(box));
        QVERIFY2(box.contains(quoted), qPrintable(box));
        QVERIFY2(!box.contains(QLatin1Char('\\')), qPrintable(box));
        const QString kept = QStringLiteral("それまでに読み込んだ 20件のﾃﾞｰﾀはそのままです｡");
        QCOMPARE(box.endsWith(QLatin1Char('\n') + kept), loadedBefore);
        QVERIFY2(!box.contains(QStringLiteral("それまでに")) || loadedBefore, qPrintable(box));
        QVERIFY(messages.isEmpty());
        QCOMPARE(form->c03knL2->text(), loadedBefore ? QStringLiteral("20") : QStringLiteral("c03knL2"));
    }

    // Column widths: display width times the width of "0", plus 4, or the
    // title plus 4 when wider, in the window's font as Qt measures it. In
    // IPAGothic at 23 px, where "0" is 12 px and "最高気温" 92 px: CNT and DY
    // (5 digits) 64, DM and DD (3) 40, TAVOH its title 96, TYO (12) 148.
    void gridIsReadOnlyWithItsWidths()
    {
        const QFontMetrics fm(windowFont());
        // What Qt's style needs to show a text whole in a cell of the grid.
        const auto needs = [this](const QString &text) {
            QStyleOptionViewItem option;
            option.initFrom(form->cdg);
            option.font = form->cdg->font();
            option.features = QStyleOptionViewItem::HasDisplay;
            option.text = text;
            option.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
            return form->cdg->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), form->cdg).width();
        };
        // The width of "0" times the digits, plus 4, or the title's; never
        // less than the digits need (with whole-pixel digits they need more).
        const auto width = [&fm, &needs](int digits, const QString &title) {
            return std::max(std::max(digits * fm.horizontalAdvance(QLatin1Char('0')), fm.horizontalAdvance(title)) + 4,
                            needs(QString(digits, QLatin1Char('0'))));
        };
        // The cells' widths; each column also holds the grid line beside its cells.
        const QList<int> widths{width(5, "CNT"), width(5, "年"),       width(3, "月"),
                                width(3, "日"),  width(3, "最高気温"), width(12, "摘要")};
        form->FormActivate();
        // Sized from the first opening of the view on, not only after an import.
        for (int col = 0; col < widths.size(); ++col)
            QCOMPARE(form->cdg->columnWidth(col), widths[col] + 1);
        writeData(kHeader + days(QDate(2024, 1, 1), 3));
        form->a07rdB->click();
        for (int col = 0; col < widths.size(); ++col)
            QCOMPARE(form->cdg->visualRect(form->cdg->model()->index(0, col)).width(), widths[col]);
        // A count of five digits (10,000 days and more) shows whole, not "10…".
        const int needed = needs(QStringLiteral("36525"));
        QVERIFY2(needed <= form->cdg->visualRect(form->cdg->model()->index(0, 0)).width(),
                 qPrintable(QStringLiteral("five digits need %1 px").arg(needed)));
        const QModelIndex cell = form->cdg->model()->index(0, 4);
        QVERIFY(!(form->cdg->model()->flags(cell) & Qt::ItemIsEditable));
        QCOMPARE(Qt::Alignment(form->cdg->model()->data(cell, Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        const QModelIndex remark = form->cdg->model()->index(0, 5);
        QCOMPARE(Qt::Alignment(form->cdg->model()->data(remark, Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
    }

    // The titles look the same whether or not a row is current: never bold.
    void gridTitlesStayRegular()
    {
        form->FormActivate();
        writeData(kHeader + days(QDate(2024, 1, 1), 3));
        form->a07rdB->click();
        form->pc->setCurrentWidget(form->cts);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->cdg->clearSelection();
        form->cdg->setCurrentIndex(QModelIndex());
        QHeaderView *titles = form->cdg->horizontalHeader();
        const QImage titlesBefore = titles->grab().toImage();
        form->cdg->selectRow(1);
        QCOMPARE(form->cdg->currentIndex().row(), 1);
        QCOMPARE(titles->grab().toImage(), titlesBefore);
    }

    // The row indicator is 11 px wide from the start, so the titles stay
    // 12 px from the grid's left edge (its 1 px frame and the indicator)
    // when the first rows come; it shows a marker on the current row only
    // and no row numbers.
    void gridRowIndicator()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(dm->qa.isOpen());
        form->pc->setCurrentWidget(form->cts);
        QHeaderView *indicator = form->cdg->verticalHeader();
        QHeaderView *titles = form->cdg->horizontalHeader();
        QCOMPARE(form->cdg->model()->rowCount(), 0);
        QTRY_COMPARE(titles->x(), 12);
        QCOMPARE(indicator->width(), 11);

        writeData(kHeader + days(QDate(2024, 1, 1), 3));
        form->a07rdB->click();
        QCOMPARE(form->cdg->model()->rowCount(), 3);
        form->cdg->selectRow(1);
        QTRY_COMPARE(titles->x(), 12);
        QCOMPARE(indicator->width(), 11);

        const QImage shown = indicator->grab().toImage();
        const auto section = [&](int row) {
            return QRect(0, indicator->sectionViewportPosition(row), indicator->width(), indicator->sectionSize(row));
        };
        // The rows 1 and 3 show nothing light: no "1", no "3".
        QCOMPARE(lightPixels(shown, section(0)), 0);
        QCOMPARE(lightPixels(shown, section(2)), 0);
        // The current row: a triangle 4 px wide and 7 px high, in the middle.
        const QRect row = section(1);
        QRect marker;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                if (qGray(shown.pixel(x, y)) > 160)
                    marker |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY2(marker.width() >= 3 && marker.width() <= 5 && marker.height() >= 6 && marker.height() <= 8,
                 qPrintable(QStringLiteral("marker %1 x %2").arg(marker.width()).arg(marker.height())));
        QVERIFY(std::abs(marker.center().y() - row.center().y()) <= 1);
        QVERIFY(std::abs(marker.center().x() - row.center().x()) <= 1);

        // The current row moves, and the marker with it.
        form->cdg->selectRow(2);
        const QImage moved = indicator->grab().toImage();
        QCOMPARE(lightPixels(moved, section(1)), 0);
        QVERIFY(lightPixels(moved, section(2)) > 0);
    }

    // However far the grid is scrolled, the top row starts right under the
    // titles and the last row shown ends inside the grid.
    void gridRowsScrollWhole()
    {
        form->FormActivate();
        writeData(kHeader + days(QDate(2024, 1, 1), 100));
        form->a07rdB->click();
        form->pc->setCurrentWidget(form->cts);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QAbstractItemModel *model = form->cdg->model();
        QScrollBar *bar = form->cdg->verticalScrollBar();
        for (int position : {0, 1, 7, bar->maximum() - 1, bar->maximum()}) {
            bar->setValue(position);
            const int top = form->cdg->rowAt(0);
            QCOMPARE(form->cdg->visualRect(model->index(top, 0)).top(), 0);
        }
        QVERIFY(bar->maximum() > 0);
        const QRect last = form->cdg->visualRect(model->index(99, 0));
        QVERIFY2(last.bottom() < form->cdg->viewport()->height(),
                 qPrintable(QStringLiteral("the last row ends at %1 of %2").arg(last.bottom()).arg(form->cdg->viewport()->height())));
    }

    // Qt's checker follows the grid's model as the grid scrolls to the end of
    // 1,000 days: the rows fetched block by block (by the checker itself, and
    // by the view at the bottom) come with notices that agree with what the
    // model answers after them.
    void gridFetchesRowsAsItScrolls()
    {
        form->FormActivate();
        writeData(kHeader + days(QDate(2020, 1, 1), 1000));
        form->a07rdB->click();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        form->pc->setCurrentWidget(form->cts);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QAbstractItemModel *model = form->cdg->model();
        QVERIFY2(model->rowCount() < 1000, "every row was fetched at once: nothing is left to append");
        QSignalSpy appended(model, &QAbstractItemModel::rowsInserted);
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int tries = 0; model->rowCount() < 1000 && tries < 100; ++tries) {
            form->cdg->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QCOMPARE(model->rowCount(), 1000);
        QVERIFY(appended.count() >= 2);
        // The last day of the file, 2022/9/26 at 23.9 degrees (kept in tenths),
        // is the last row.
        const QModelIndex last = model->index(999, 0);
        QCOMPARE(last.data().toString(), QStringLiteral("1000"));
        QCOMPARE(last.siblingAtColumn(1).data().toString(), QStringLiteral("2022"));
        QCOMPARE(last.siblingAtColumn(4).data().toString(), QStringLiteral("239"));
        QVERIFY(errors.isEmpty());
    }

    // The bar, both panels of "読込ﾃﾞｰﾀ" and the pages show one face colour,
    // #3e3e3e, measured in the rendered window.
    void oneFaceColour()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(form->a00P->caption().isEmpty());
        const auto faceAt = [&](QWidget *w, QPoint at) {
            const QImage shown = form->grab().toImage();
            return shown.pixelColor(w->mapTo(form.get(), at)).name();
        };
        const QString face = QStringLiteral("#3e3e3e");
        QCOMPARE(faceAt(form->a00P, {4, 20}), face);
        QCOMPARE(faceAt(form->ats, {10, 150}), face);
        form->pc->setCurrentWidget(form->cts);
        QCOMPARE(faceAt(form->Panel1, {4, 20}), face);
        QCOMPARE(faceAt(form->Panel2, {4, 20}), face);
        QCOMPARE(faceAt(form->Panel2, {450, 20}), face);
    }

    // Before the first forecast the temperature axis has a label every 10
    // degrees from -20 to 50 and half a step more at each end; after one,
    // round labels around the curve. No text of the chart touches another.
    void chartLabelsStayApart()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(form->a00P->caption().isEmpty());
        auto *y = qobject_cast<QValueAxis *>(form->a05cht->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(y);
        QCOMPARE(y->tickType(), QValueAxis::TicksDynamic);
        QCOMPARE(y->tickAnchor(), -20.0);
        QCOMPARE(y->tickInterval(), 10.0);
        QCOMPARE(y->min(), -25.0);
        QCOMPARE(y->max(), 55.0);
        form->a05cht->grab();
        QList<ShownText> shown = shownTexts(form->a05cht);
        QCOMPARE(temperatureLabels(shown), (QStringList{"50", "40", "30", "20", "10", "0", "-10", "-20"}));
        QVERIFY2(touching(shown).isEmpty(), qPrintable(touching(shown)));
        QVERIFY(std::any_of(shown.begin(), shown.end(), [](const ShownText &t) { return t.text == QLatin1String("TChart"); }));
        QVERIFY(std::any_of(shown.begin(), shown.end(), [](const ShownText &t) { return t.text == QLatin1String("Series1"); }));

        forecast(800);
        form->a05cht->grab();
        shown = shownTexts(form->a05cht);
        QVERIFY2(touching(shown).isEmpty(), qPrintable(touching(shown)));
        const QStringList labels = temperatureLabels(shown);
        QVERIFY2(labels.size() >= 3, qPrintable(labels.join(' ')));
        for (const QString &label : labels)
            QCOMPARE(std::fmod(label.toDouble(), y->tickInterval()), 0.0);
    }

    // Qt's own dialogs speak Japanese whatever the system's language (C.UTF-8
    // here): the save dialog of a download names its fields, its buttons and
    // the type of a CSV file as on a Japanese system.
    void qtDialogsInJapanese()
    {
        const QByteArray languages = qgetenv("LANGUAGE");
        const auto restore = qScopeGuard([&] {
            for (QTranslator *t : QCoreApplication::instance()->findChildren<QTranslator *>()) {
                QCoreApplication::removeTranslator(t);
                delete t;
            }
            if (languages.isNull())
                qunsetenv("LANGUAGE");
            else
                qputenv("LANGUAGE", languages);
        });
        preferJapanese();
        installJapaneseTranslations();
        writeData(kHeader + days(QDate(2024, 1, 1), 3));

        const QString csv = dir.filePath(QStringLiteral("data.csv"));
        {
            QFile f(csv);
            QVERIFY(f.open(QIODevice::ReadWrite)
                    && f.setFileTime(QDateTime(QDate(2024, 8, 15), QTime(9, 30)), QFileDevice::FileModificationTime));
        }
        const std::unique_ptr<QFileDialog> save(BrowserHost::createSaveDialog(nullptr, csv));
        QStringList texts;
        for (const QLabel *l : save->findChildren<QLabel *>())
            texts << l->text();
        for (const QAbstractButton *b : save->findChildren<QAbstractButton *>())
            texts << b->text();
        for (const char *shown : {"ファイル名(&N):", "ファイルの種類:", "保存(&S)", "キャンセル"})
            QVERIFY2(texts.contains(QString::fromUtf8(shown)), qPrintable(texts.join(QLatin1Char('|'))));

        // The file list as the user reads it: type and date as on a Japanese system.
        auto *list = save->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(list);
        const auto shownRow = [list] {
            const QAbstractItemModel *shown = list->model();
            for (int r = 0; r < shown->rowCount(list->rootIndex()); ++r) {
                const QModelIndex name = shown->index(r, 0, list->rootIndex());
                if (name.data().toString() == QLatin1String("data.csv"))
                    return name;
            }
            return QModelIndex();
        };
        QTRY_VERIFY(shownRow().isValid());
        QCOMPARE(shownRow().siblingAtColumn(3).data().toString(), QStringLiteral("2024/08/15 9:30"));
        // The type's name comes from the system's MIME database; Qt's own,
        // which Windows builds carry, has no Japanese names.
        if (QMimeDatabase().mimeTypeForName(QStringLiteral("text/csv")).comment() == QLatin1String("CSV document"))
            QSKIP("the MIME database here names file types in English only (Qt's own, on Windows)");
        QTRY_COMPARE(shownRow().siblingAtColumn(2).data().toString(), QStringLiteral("CSV ドキュメント"));
    }

    // The window as it opens on the screen of this run (the off-screen
    // platform's own 800 x 800, or one that the test run gives it); the
    // platform frames a window with 2 device pixels a side. Frames in
    // logical pixels.
    void windowOpensOnItsScreen_data()
    {
        QTest::addColumn<QSize>("device");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("frame");
        // Narrower than the window: against the left edge, 120 down as designed.
        QTest::newRow("800x800 100%") << QSize(800, 800) << 1.0 << QRect(0, 120, 908, 645);
        // 1280 x 720 logical: ends at the bottom, 190 from the left (device: 285, 115).
        QTest::newRow("1920x1080 150%") << QSize(1920, 1080) << 1.5 << QRect(190, 77, 906, 643);
        // 960 x 540 logical: taller than the screen, at the top, flush right (device: 108, 0).
        QTest::newRow("1920x1080 200%") << QSize(1920, 1080) << 2.0 << QRect(54, 0, 906, 643);
        QTest::newRow("1024x600 100%") << QSize(1024, 600) << 1.0 << QRect(116, 0, 908, 645);
    }
    void windowOpensOnItsScreen()
    {
        QFETCH(QSize, device);
        QFETCH(double, scale);
        QFETCH(QRect, frame);
        const QScreen *s = form->screen();
        if (s->devicePixelRatio() != scale || s->geometry().size() * scale != device)
            QSKIP("this run has another screen");
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_COMPARE(form->frameGeometry(), frame);
        QCOMPARE(form->size(), QSize(904, 641));
    }

    // Enter in the address line opens what it holds, as ﾃﾞｰﾀ取得 does:
    // without a browser module that ends in the box that says so, and an
    // address the browser refuses in the box that says why.
    void enterOpensTheAddress_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("said"); // how the error box begins; empty: opened without a word
        // Built without the engine, the user's own browser opens the page.
        const QString noModule = TAVO_WEB_ENGINE ? QStringLiteral("ﾌﾞﾗｳｻﾞのﾓｼﾞｭｰﾙが見つからないため､ﾍﾟｰｼﾞを開けません｡")
                                                 : QString();
        QTest::newRow("Return") << int(Qt::Key_Return) << "https://www.data.jma.go.jp/risk/obsdl/index.php" << noModule;
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << "http://127.0.0.1:8765/obsdl.html" << noModule;
        QTest::newRow("an address the browser refuses") << int(Qt::Key_Return) << "foo:bar" << "ｱﾄﾞﾚｽ「foo:bar」は開けません｡";
    }
    void enterOpensTheAddress()
    {
        QFETCH(int, key);
        QFETCH(QString, address);
        QFETCH(QString, said);
        QTemporaryDir noModule;
        BrowserHost::setModuleDirectory(noModule.path());
        const auto restore = qScopeGuard([] { BrowserHost::setModuleDirectory({}); });
        usersBrowser.opened.clear();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_VERIFY(form->a00P->caption().isEmpty());
        form->pc->setCurrentWidget(form->bts);
        form->b02nvE->setFocus();
        form->b02nvE->setText(address);
        QTest::keyClick(form->windowHandle(), Qt::Key(key));
        if (said.isEmpty()) {
            QCOMPARE(errors, QStringList());
            QCOMPARE(usersBrowser.opened, QList<QUrl>{QUrl(address)});
        } else {
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors[0].startsWith(said), qPrintable(errors[0]));
            QVERIFY(usersBrowser.opened.isEmpty());
        }
        QCOMPARE(form->b02nvE->text(), address);
        QVERIFY(messages.isEmpty());
    }

    void addressHasNoLengthLimit()
    {
        const QString address = QStringLiteral("https://example.org/?q=") + QString(40000, QLatin1Char('x'));
        form->b02nvE->setText(address);
        QCOMPARE(form->b02nvE->text().size(), address.size());
    }

    void resizingKeepsTheForecastTabInPlace()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QRect chart = form->a05cht->geometry();
        form->resize(1200, 800);
        QTRY_COMPARE(form->a00P->width(), 1200);
        QCOMPARE(form->a00P->height(), 40);
        QCOMPARE(form->a00P->y(), 760);
        QCOMPARE(form->a001clBB->geometry(), QRect(760, 8, 130, 25));
        QCOMPARE(form->a05cht->geometry(), chart);
        form->pc->setCurrentWidget(form->bts);
        QTRY_COMPARE(form->b02nvE->width(), form->bts->width());
        QCOMPARE(form->bts->size(), QSize(1192, 721)); // 4 px of frame a side
        QCOMPARE(form->b02nvE->height(), 31);
        form->pc->setCurrentWidget(form->cts);
        QTRY_COMPARE(form->cdg->width(), form->cts->width());
        QCOMPARE(form->Panel1->height(), 40);
        QCOMPARE(form->Panel2->height(), 40);
    }

    void uqaIgnoresOtherIds()
    {
        form->uqa(0);
        form->uqa(4);
        form->uqa(-1);
        QVERIFY(!tableExists());
    }

    // The boxes: the caption is the name this program was started as, the
    // box sits in the middle of the screen at its final size, its text in
    // lines.
    void boxes_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("icon");
        QTest::newRow("message") << false << int(QMessageBox::NoIcon);
        QTest::newRow("error") << true << int(QMessageBox::Critical);
    }
    void boxes()
    {
        QFETCH(bool, error);
        const QString text = QStringLiteral("ﾌｧｲﾙ「data.csv」の 12 行目を読めません｡").repeated(12);
        const std::unique_ptr<QMessageBox> box = dialogs::makeBox(text, error);
        QCOMPARE(box->windowTitle(), QStringLiteral("test_window"));
        QTEST(int(box->icon()), "icon");
        QCOMPARE(QString(box->text()).remove(QLatin1Char('\n')), text); // in lines
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->standardButton(box->buttons().first()), QMessageBox::Ok);

        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        const QSize size = box->size();
        QVERIFY2(size.width() < box->fontMetrics().horizontalAdvance(text), "the text wraps");
        QCOMPARE(box->minimumSize(), size); // a message box fixes its size once laid out
        QCOMPARE(box->maximumSize(), size);
        const QPoint centre = box->screen()->availableGeometry().center();
        const QPoint off = box->frameGeometry().center() - centre;
        QVERIFY2(off.manhattanLength() <= 2, qPrintable(QStringLiteral("%1, %2 px from the centre").arg(off.x()).arg(off.y())));
    }

    // A long training-check warning, in the real box
    // on this run's screen (800 px wide here; 1024 x 600 in its own run):
    // every line that the box breaks ends at 、 or 。, no word is cut, each
    // line fits the box, which lies on the screen.
    void boxLinesEndAtAllowedPlaces()
    {
        const QString warning = QStringLiteral(
            "この予想は信頼できません｡\n"
            "学習したﾃﾞｰﾀでの誤差(RMSE)は､ﾈｯﾄﾜｰｸが 11.1℃ で､月ごとの平均気温で予測した場合の 3.0℃ より大きくなっています｡\n"
            "予想が記録の月ごとの平均気温から離れています(差のRMSE 10.7℃)｡最も離れている 1月は､予想の平均が 30.4℃ で､記録の平均は 9.2℃ です｡\n"
            "予測する年に近い最近の10年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込むか､もう一度学習してください｡");
        const std::unique_ptr<QMessageBox> box = dialogs::makeBox(warning, false);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        const QStringList lines = box->text().split(QLatin1Char('\n'));
        QVERIFY2(lines.size() > 4, qPrintable(box->text())); // some were too long for one line
        // The lines give the text back, broken only after 、 or 。.
        QStringList paragraphs{QString()};
        for (const QString &line : lines) {
            paragraphs.last() += line;
            if (warning.split(QLatin1Char('\n')).contains(paragraphs.last()))
                paragraphs << QString();
            else
                QVERIFY2(QStringLiteral("､｡､｡").contains(line.back()), qPrintable(line));
        }
        paragraphs.removeLast();
        QCOMPARE(paragraphs.join(QLatin1Char('\n')), warning);
        for (const char *word : {"ﾀﾞｳﾝﾛｰﾄﾞ", "できません", "ﾈｯﾄﾜｰｸ", "大きくなっています", "10年分以上", "学習してください"}) {
            QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(QString::fromUtf8(word)); }),
                     word);
        }
        // Each line as drawn: no further break, so the label is as high as
        // its lines.
        const QFontMetrics fm(label->font());
        for (const QString &line : lines)
            QVERIFY2(fm.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
        QVERIFY2(std::abs(label->heightForWidth(label->width()) - int(lines.size()) * fm.lineSpacing()) < fm.lineSpacing(),
                 qPrintable(QStringLiteral("%1 px for %2 lines").arg(label->heightForWidth(label->width())).arg(lines.size())));
        QVERIFY(box->screen()->availableGeometry().contains(box->frameGeometry()));
    }

    void styleByResourceName()
    {
        QVERIFY(!applyStyle(QStringLiteral("NO_SUCH_STYLE")));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(QStringLiteral("NO_SUCH_STYLE")));
        errors.clear();
        QVERIFY(applyStyle(QStringLiteral("WINDOWSDARK")));
        QVERIFY(errors.isEmpty());
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 64);
        QVERIFY(QApplication::palette().color(QPalette::WindowText).lightness() > 192);
    }

    // Twelve sizes from 16 to 256, in the program and in the Windows icon.
    void programIconSizes()
    {
        const QList<QSize> sizes{{16, 16}, {20, 20}, {22, 22}, {24, 24}, {32, 32}, {40, 40},
                                 {48, 48}, {64, 64}, {72, 72}, {96, 96}, {128, 128}, {256, 256}};
        const QIcon icon = programIcon();
        QCOMPARE(icon.availableSizes(), sizes);
        for (const QSize &s : sizes)
            QCOMPARE(icon.pixmap(s).size(), s);

        QImageReader ico(QStringLiteral(TAVO_ICON_DIR "/tavo.ico"));
        if (!ico.canRead())
            QSKIP("Qt's ICO reader is not installed");
        QList<QSize> inIco;
        for (int i = 0; i < ico.imageCount(); ++i) {
            QVERIFY(ico.jumpToImage(i));
            inIco << ico.read().size();
        }
        QCOMPARE(inIco, sizes);
    }

    void accessibleWindowAndDrawing()
    {
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(form.get());
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("tavoF"));
        QAccessibleInterface *drawing = QAccessible::queryAccessibleInterface(form->a04img);
        QVERIFY(drawing);
        QCOMPARE(drawing->role(), QAccessible::Graphic);
        QCOMPARE(drawing->text(QAccessible::Name), QStringLiteral("学習したﾈｯﾄﾜｰｸの図"));
    }

    // The box paints its picture at its top-left corner, in the drawn size
    // and nowhere else: a black picture of 40 x 30 fills 268 x 201 of the
    // 377 x 201 box, and the rest stays as it was.
    void pictureIsPaintedTopLeft()
    {
        QImage black(40, 30, QImage::Format_RGB32);
        black.fill(Qt::black);
        TImageBox box;
        box.resize(377, 201);
        box.setPicture(black);
        QImage shown(box.size(), QImage::Format_RGB32);
        shown.fill(qRgb(0, 255, 0));
        box.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        for (const QPoint at : {QPoint(0, 0), QPoint(267, 0), QPoint(0, 200), QPoint(267, 200), QPoint(134, 100)})
            QCOMPARE(shown.pixel(at), qRgb(0, 0, 0));
        for (const QPoint at : {QPoint(268, 0), QPoint(268, 200), QPoint(376, 100), QPoint(376, 200)})
            QCOMPARE(shown.pixel(at), qRgb(0, 255, 0));
    }

    // The trained network's drawing, 400 x 300, shrunk into the box at 268 x
    // 201 (and at 150 % and 200 %, 402 x 302 and 536 x 402 device pixels):
    // every connection stays a line without gaps. Each column that a
    // connection crosses between its circles holds a pixel at least 10 %
    // darker than the white ground within a pixel and a half of the line.
    void networkDrawingKeepsItsLines_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("150 %") << 1.5;
        QTest::newRow("200 %") << 2.0;
    }
    void networkDrawingKeepsItsLines()
    {
        QFETCH(double, scale);
        form->FormActivate();
        writeData(kHeader + seasons(QDate(2020, 1, 1), 366));
        form->a07rdB->click();
        form->a02lnb->click();
        QCOMPARE(form->a04img->picture().size(), QSize(400, 300));
        QCOMPARE(form->a04img->drawnRect(), QRect(0, 0, 268, 201));

        QImage shown((QSizeF(377, 201) * scale).toSize(), QImage::Format_RGB32);
        shown.setDevicePixelRatio(scale);
        shown.fill(Qt::white);
        form->a04img->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);

        // The cells' centres (100 px apart, 50 from the edge) in device pixels.
        const double k = 268.0 / 400.0 * scale;
        const auto centre = [k](int column, int row) { return QPointF(50 + 100 * column, 50 + 100 * row) * k; };
        QList<QPair<QPointF, QPointF>> connections;
        for (int from = 0; from < 4; ++from) { // three inputs and the bias
            for (int to = 0; to < 3; ++to)
                connections.append({centre(from, 0), centre(to, 1)});
            connections.append({centre(from, 1), centre(0, 2)});
        }
        QCOMPARE(connections.size(), 16);
        for (const auto &[a, b] : connections) {
            // Along x where the line runs flatter than 45°, else along y;
            // the circles (12 px of 100, and the pen) are left out.
            const bool alongX = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
            const double length = alongX ? std::abs(b.x() - a.x()) : std::abs(b.y() - a.y());
            for (double t = 0.2; t <= 0.8; t += 1.0 / length) {
                const QPointF p = a + (b - a) * t;
                int darkest = 255;
                for (double d = -1.5; d <= 1.5; d += 0.5) {
                    const QPoint at = (alongX ? QPointF(p.x(), p.y() + d) : QPointF(p.x() + d, p.y())).toPoint();
                    darkest = std::min(darkest, qGray(shown.pixel(at)));
                }
                if (darkest > 230)
                    QFAIL(qPrintable(QStringLiteral("a gap at %1, %2 on the line from %3, %4 to %5, %6")
                                         .arg(p.x()).arg(p.y()).arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y())));
            }
        }
    }

    // A training run whose forecast cannot be trusted says so in one box,
    // after the start message and after the drawing; one on records long
    // enough says nothing. Both verdicts come from the records, so the test
    // means the same with every C library's rand().
    void trainingWarningAfterTheDrawing()
    {
        form->FormActivate();
        QList<bool> drawnAtBox;
        onMessage = [&](const QString &) { drawnAtBox << !form->a04img->picture().isNull(); };

        // A mild station, 19-21 °C through the year: one year is too short.
        const auto mild = [](int i) { return int(std::lround(20 + std::cos(2 * std::numbers::pi * (i - 201) / 365.25))); };
        writeData(kHeader + dataLines(QDate(2023, 1, 1), 365, mild));
        form->a07rdB->click();
        messages.clear();
        drawnAtBox.clear();
        form->a02lnb->click();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0], QStringLiteral("365件 * 100回 ﾄﾚｰﾆﾝｸﾞ開始"));
        QCOMPARE(drawnAtBox, (QList<bool>{false, true}));
        const QStringList box = messages[1].split(QLatin1Char('\n'));
        QCOMPARE(box.size(), 4);
        QCOMPARE(box[0], QStringLiteral("この予想は信頼できません｡"));
        QCOMPARE(box[1], QStringLiteral("ﾃﾞｰﾀは 2023/01/01～2023/12/31 の 365日分です｡3年分に満たないﾃﾞｰﾀでは､ﾈｯﾄﾜｰｸは季節の変化をうまく学習できません｡"));
        QVERIFY2(QRegularExpression(QStringLiteral("^予想と平年値の差 \\d+\\.\\d℃\\(記録の日ごとのばらつき \\d+\\.\\d℃\\)"))
                     .match(box[2]).hasMatch(),
                 qPrintable(box[2]));
        QCOMPARE(box[3], QStringLiteral("最近の10年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡"));
        // The network stays and forecasts.
        QVERIFY(WindowTestAccess::network(*form));
        form->a03ysB->click();
        QCOMPARE(form->Series1->count(), 366);

        // Three years of it: a network that learned the mean is within 1.4 °C
        // of the normals (an untrained one, 15 °C, would be 5 °C off). No box
        // after the start.
        writeData(kHeader + dataLines(QDate(2021, 1, 1), 1095, mild));
        form->a07rdB->click();
        messages.clear();
        form->a02lnb->click();
        QCOMPARE(messages, QStringList{"1095件 * 100回 ﾄﾚｰﾆﾝｸﾞ開始"});
        QVERIFY(errors.isEmpty());
    }

    // Behind a forecast the chart draws the records' normal and their range,
    // named in Japanese, under the forecast's own line; the axis holds them,
    // and a screen reader hears of them. Nothing of them before a forecast.
    void normalsBehindTheForecast()
    {
        QCOMPARE(seriesNamed(QStringLiteral("平年値(記録の平均)")).size(), 0);
        forecast(1100);
        QChart *chart = form->a05cht->chart();
        const QList<QAbstractSeries *> normal = seriesNamed(QStringLiteral("平年値(記録の平均)"));
        const QList<QAbstractSeries *> range = seriesNamed(QStringLiteral("平年の範囲"));
        QCOMPARE(normal.size(), 1);
        QCOMPARE(range.size(), 1);
        QVERIFY(qobject_cast<QAreaSeries *>(range[0]));
        const QList<QAbstractSeries *> order = chart->series();
        QVERIFY(order.indexOf(range[0]) < order.indexOf(form->Series1));
        QVERIFY(order.indexOf(normal[0]) < order.indexOf(form->Series1));
        QCOMPARE(form->Series1->name(), QStringLiteral("Series1"));
        QVERIFY(!chart->legend()->isVisible());

        // The fixture's seasons run 17 - 12 cos(...) in whole degrees, from 5
        // in mid-January to 29 in mid-July, plus tenths that average 0.45.
        const auto line = qobject_cast<QLineSeries *>(normal[0])->points();
        QCOMPARE(line.size(), 366);
        QCOMPARE(dateOf(line.first()), kToday);
        const auto on = [&line](QDate d) {
            for (const QPointF &p : line) {
                if (dateOf(p) == d)
                    return p.y();
            }
            return qQNaN();
        };
        QVERIFY2(std::abs(on(QDate(2025, 1, 15)) - 5.45) < 0.2, qPrintable(QString::number(on(QDate(2025, 1, 15)))));
        QVERIFY2(std::abs(on(QDate(2025, 7, 16)) - 29.45) < 0.2, qPrintable(QString::number(on(QDate(2025, 7, 16)))));

        const auto *band = qobject_cast<QAreaSeries *>(range[0]);
        const auto upper = band->upperSeries()->points();
        const auto lower = band->lowerSeries()->points();
        QCOMPARE(upper.size(), 366);
        const auto *y = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).value(0));
        for (int i = 0; i < 366; ++i) {
            QVERIFY(lower[i].y() <= upper[i].y());
            QVERIFY(y->min() <= lower[i].y() && upper[i].y() <= y->max());
        }
        // The key names both.
        QStringList shown;
        for (const ShownText &t : shownTexts(form->a05cht))
            shown << t.text;
        QVERIFY2(shown.join('\n').contains(QStringLiteral("平年値(記録の平均)"))
                     && shown.join('\n').contains(QStringLiteral("平年の範囲")),
                 qPrintable(shown.join('|')));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(form->a05cht);
        QVERIFY(a->text(QAccessible::Description).contains(QStringLiteral("平年の範囲")));

        // A second forecast replaces them.
        form->a03ysB->click();
        QCOMPARE(seriesNamed(QStringLiteral("平年値(記録の平均)")).size(), 1);
        QCOMPARE(seriesNamed(QStringLiteral("平年の範囲")).size(), 1);
    }
};

QTEST_MAIN(TestWindow)
#include "test_window.moc"
