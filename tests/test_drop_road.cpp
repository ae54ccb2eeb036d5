// A file dragged onto the window by a real drag, through the window system
// (X11's drag and drop between two programs, driven by xdotool), after the
// browser has been opened: on each tab, on the page, on the address line and
// on the bar it is imported by ﾃﾞｰﾀ読込's rules, and data.csv stays as it
// was. Qt's test functions go round the window system's drag and drop, and
// the web engine's view makes the window's platform window anew: only a real
// drag shows what a user meets. Runs on a display of its own with a window
// manager (OnXvfbWithWindowManager.sh).
//
// The test program is its own drag source: run with --drag-source FILE it
// shows a small window that drags FILE when the pointer drags it.

#include "BrowserTestAccess.h"
#include "LoopbackHttp.h"
#include "TestFiles.h"
#include "WindowGlobals.h"
#include "app/Dialogs.h"
#include "app/Look.h"
#include "app/Panel.h"
#include "app/Style.h"
#include "app/tavoU.h"
#include "browser/BrowserHost.h"
#include "browser/SaveDialog.h"
#include "data/Dm.h"

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The drag source: a window that starts a drag of one file, as a file
// manager does, once the pointer has pressed on it and moved.
class DragSource : public QLabel {
public:
    explicit DragSource(const QString &file) : QLabel(QStringLiteral("drag me")), FFile(file) {}

protected:
    void mousePressEvent(QMouseEvent *event) override { FPressed = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!FPressed || (event->position().toPoint() - *FPressed).manhattanLength() < QApplication::startDragDistance())
            return;
        FPressed.reset();
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(FFile)});
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("dropped %d\n", int(done));
        std::fflush(stdout);
    }

private:
    QString FFile;
    std::optional<QPoint> FPressed;
};

int runDragSource(const QString &file)
{
    DragSource source(file);
    source.setAlignment(Qt::AlignCenter);
    source.setGeometry(1110, 60, 150, 120);
    source.setWindowTitle(QStringLiteral("drag source"));
    source.show();
    if (!QTest::qWaitForWindowExposed(&source))
        return 1;
    // Where the pointer is to press: the middle of the window as placed.
    const QPoint middle = source.mapToGlobal(source.rect().center());
    std::printf("source %d %d\n", middle.x(), middle.y());
    std::fflush(stdout);
    return QApplication::exec();
}

} // namespace

class TestDropRoad : public QObject {
    Q_OBJECT

    LoopbackHttpServer FServer;
    QTemporaryDir FWork;
    std::optional<CurrentDir> FInWork;
    std::unique_ptr<TtavoF> FForm;
    std::unique_ptr<Tdm> FModule;
    std::optional<Globals> FGlobals;
    QProcess FSource;
    QPoint FSourceAt;
    QString FDropped;
    QByteArray FData;
    QStringList FMessages;
    QStringList FErrors;
    int FSaveDialogs = 0;

    // Drags the file from the source window to global point to, as a
    // user's hand would: press, a few steps on the way, release.
    bool dragTo(const QPoint &to)
    {
        const QPoint from = FSourceAt;
        QStringList steps{QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()),
                          QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1")};
        for (int i = 1; i <= 8; ++i) {
            const QPoint at = from + (to - from) * i / 8;
            steps << QStringLiteral("mousemove") << QString::number(at.x()) << QString::number(at.y())
                  << QStringLiteral("sleep") << QStringLiteral("0.1");
        }
        steps << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup") << QStringLiteral("1");
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), steps);
        // The window answers the drag while xdotool moves: keep its events going.
        return QTest::qWaitFor([&xdotool] { return xdotool.state() == QProcess::NotRunning; }, 20'000)
            && xdotool.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        FServer.serve("/", httpResponse("Content-Type: text/html\r\n",
                                        "<html><head><title>page</title></head><body><p>page</p></body></html>"));
        QVERIFY(FServer.start());
        QVERIFY(FWork.isValid());
        FInWork.emplace(FWork.path());
        // data.csv, and the file the user drops: another station's year.
        FData = fixture("jma-daily-max-combined.csv");
        writeTestFile(QDir(FWork.path()).filePath(QStringLiteral("data.csv")), FData);
        FDropped = writeTestFile(QDir(FWork.path()).filePath(QStringLiteral("seattle.csv")),
                                 fixture("real-seattle-2012-2015.csv"));

        dialogs::setMessageBox([this](const QString &t) { FMessages << t; });
        dialogs::setErrorBox([this](const QString &t) { FErrors << t; });
        // A file the engine took as a download would ask where to save it.
        setSaveDialog([this](QWidget *, const QString &) {
            ++FSaveDialogs;
            return QString();
        });
        QApplication::setFont(windowFont());
        QVERIFY(applyStyle(QStringLiteral("WINDOWSDARK")));
        FForm = std::make_unique<TtavoF>();
        FModule = std::make_unique<Tdm>();
        FGlobals.emplace(FForm.get(), FModule.get());
        FForm->linkDataSource(*FModule);
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        QTRY_VERIFY(FForm->a00P->caption().isEmpty());

        // The browser opened, as the user's first ﾃﾞｰﾀ取得 opens it.
        FForm->b02nvE->setText(FServer.url(QStringLiteral("/")));
        FForm->a01rdb->click();
        QTRY_COMPARE_WITH_TIMEOUT(BrowserHostTestAccess::shownTitle(*FForm->b01wbrow), QStringLiteral("page"), 30'000);

        FSource.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--drag-source"), FDropped});
        QVERIFY(QTest::qWaitFor([this] { return FSource.canReadLine(); }, 30'000));
        const QList<QByteArray> where = FSource.readLine().trimmed().split(' ');
        QCOMPARE(where.size(), 3);
        FSourceAt = {where[1].toInt(), where[2].toInt()};
    }
    void cleanupTestCase()
    {
        FSource.kill();
        FSource.waitForFinished();
        FGlobals.reset();
        FForm.reset();
        FModule.reset();
        FInWork.reset();
    }

    void dropImports_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("target"); // the control dropped on
        QTest::newRow("気温予測: the chart") << 0 << "a05cht";
        QTest::newRow("ﾌﾞﾗｳｻﾞ: the page") << 1 << "b01wbrow";
        QTest::newRow("ﾌﾞﾗｳｻﾞ: the address line") << 1 << "b02nvE";
        QTest::newRow("読込ﾃﾞｰﾀ: the grid") << 2 << "cdg";
        QTest::newRow("the bar") << 0 << "a00P";
    }
    void dropImports()
    {
        QFETCH(int, tab);
        QFETCH(QString, target);
        FForm->pc->setCurrentIndex(tab);
        FForm->activateWindow();
        const QHash<QString, QWidget *> controls{{QStringLiteral("a05cht"), FForm->a05cht},
                                                 {QStringLiteral("b01wbrow"), FForm->b01wbrow},
                                                 {QStringLiteral("b02nvE"), FForm->b02nvE},
                                                 {QStringLiteral("cdg"), FForm->cdg},
                                                 {QStringLiteral("a00P"), FForm->a00P}};
        const QWidget *control = controls.value(target);
        QVERIFY(control);
        QTRY_VERIFY(control->isVisible());
        const QString address = FForm->b02nvE->text();
        FMessages.clear();
        FErrors.clear();

        // The bar's left part: its button is on the right.
        const QPoint at = target == QLatin1String("a00P") ? control->mapToGlobal(QPoint(60, control->height() / 2))
                                                          : control->mapToGlobal(control->rect().center());
        QVERIFY(dragTo(at));
        QTRY_COMPARE_WITH_TIMEOUT(FMessages.size(), 1, 15'000);
        QCOMPARE(FErrors, QStringList());
        QVERIFY2(FMessages.first().startsWith(QStringLiteral("1461件  読込を終了しました\nﾌｧｲﾙ: %1\n")
                                                  .arg(QDir::toNativeSeparators(FDropped))),
                 qPrintable(FMessages.first()));
        QCOMPARE(FForm->c03knL2->text(), QStringLiteral("1461"));
        // Nothing written: data.csv as it was, no download begun, the
        // address line as it was.
        QCOMPARE(contentOf(QDir(FWork.path()).filePath(QStringLiteral("data.csv"))), FData);
        QCOMPARE(FSaveDialogs, 0);
        QCOMPARE(FForm->b02nvE->text(), address);
        QCOMPARE(QDir(FWork.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("data.csv"), QStringLiteral("seattle.csv")}));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--drag-source"))
        return runDragSource(arguments[2]);
    BrowserHost::setModuleDirectory(QStringLiteral(TAVO_BROWSER_MODULE_DIR));
    // The browser's profile goes to the user's data folder: never the real
    // user's in a test.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    TestDropRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_drop_road.moc"
