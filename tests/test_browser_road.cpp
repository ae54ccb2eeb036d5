#include "LoopbackHttp.h"
#include "app/Dialogs.h"
#include "app/Widgets.h"
#include "app/tavoU.h"
#include "browser/BrowserHost.h"
#include "data/Dm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The window from "ﾃﾞｰﾀ取得" to the forecast, with the download page served
// from 127.0.0.1 and data.csv saved into a temporary working directory.
// The engine-free cases come first: once a page has loaded, the engine stays
// mapped for the rest of the process.
class TestBrowserRoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void enterOpensNothing();
    void rejectedAddressShowsError();
    void downloadToForecast();
    void refusedDownloadLeavesNoFile();

private:
    // Types the address as the user would and presses "ﾃﾞｰﾀ取得".
    void fetch(const QString &address);
    QStringList workEntries() const;

    LoopbackHttpServer FServer;
    QTemporaryDir FWork;
    QString FWorkPath;
    QString FPreviousDir;
    dialogs::Box FPreviousMessageBox;
    dialogs::Box FPreviousErrorBox;
    QStringList FMessages;
    QStringList FErrors;
    std::unique_ptr<TtavoF> FForm;
    std::unique_ptr<Tdm> FModule;
};

void TestBrowserRoad::initTestCase()
{
    // The typed page sends the browser on to the download page through a
    // link, so the address line can be seen not to follow it.
    FServer.serve("/", pageLinkingTo("/obsdl.html"));
    FServer.serve("/obsdl.html", pageLinkingTo("/data.csv"));
    FServer.serve("/data.csv",
                  httpResponse("Content-Type: text/x-csv; charset=Shift_JIS\r\n"
                               "Content-Disposition: attachment; filename=\"data.csv\"\r\n",
                               fixture("jma-daily-max-combined.csv")));
    FServer.serve("/plain.html", httpResponse("Content-Type: text/html\r\n", "<p>plain</p>"));
    QVERIFY(FServer.start());

    QVERIFY(FWork.isValid());
    FWorkPath = QDir(FWork.path()).canonicalPath();
    FPreviousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FWorkPath));
    FPreviousMessageBox = dialogs::setMessageBox([this](const QString &text) { FMessages << text; });
    FPreviousErrorBox = dialogs::setErrorBox([this](const QString &text) { FErrors << text; });
}

void TestBrowserRoad::cleanupTestCase()
{
    dialogs::setMessageBox(FPreviousMessageBox);
    dialogs::setErrorBox(FPreviousErrorBox);
    QDir::setCurrent(FPreviousDir);
}

void TestBrowserRoad::init()
{
    for (const QString &name : workEntries())
        QVERIFY(QDir(FWorkPath).remove(name));
    FMessages.clear();
    FErrors.clear();
    FForm = std::make_unique<TtavoF>();
    tavoF = FForm.get();
    FModule = std::make_unique<Tdm>();
    dm = FModule.get();
    FForm->linkDataSource(*FModule);
    FForm->setTrainingSeed(7);
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QTRY_VERIFY(FForm->a00P->caption().isEmpty());
    QCOMPARE(FForm->pc->currentWidget(), FForm->ats);
}

void TestBrowserRoad::cleanup()
{
    BrowserHost::setSaveDialog({});
    FForm.reset();
    tavoF = nullptr;
    FModule.reset();
    dm = nullptr;
}

void TestBrowserRoad::fetch(const QString &address)
{
    FForm->b02nvE->clear();
    QTest::keyClicks(FForm->b02nvE, address);
    QCOMPARE(FForm->b02nvE->text(), address);
    FForm->a01rdb->click();
}

QStringList TestBrowserRoad::workEntries() const
{
    return QDir(FWorkPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

void TestBrowserRoad::enterOpensNothing()
{
    QVERIFY(!engineMapped());
    const QString address = FServer.url(QStringLiteral("/plain.html"));
    FForm->b02nvE->clear();
    QTest::keyClicks(FForm->b02nvE, address);
    QTest::keyClick(FForm->b02nvE, Qt::Key_Return);
    QTest::keyClick(FForm->b02nvE, Qt::Key_Enter);
    // Give a queued reaction the chance to show itself.
    QTest::qWait(100);

    QVERIFY(!FForm->b01wbrow->isLoaded());
    QVERIFY(!engineMapped());
    QCOMPARE(FForm->pc->currentWidget(), FForm->ats);
    QCOMPARE(FForm->b02nvE->text(), address);
    QVERIFY(FMessages.isEmpty());
    QVERIFY(FErrors.isEmpty());
}

void TestBrowserRoad::rejectedAddressShowsError()
{
    FForm->b02nvE->clear();
    FForm->a01rdb->click();

    QCOMPARE(FErrors.size(), 1);
    QVERIFY2(FErrors[0].contains(QStringLiteral("アドレス")), qPrintable(FErrors[0]));
    QCOMPARE(FForm->pc->currentWidget(), FForm->ats);
    QVERIFY(!FForm->b01wbrow->isLoaded());
    QVERIFY(!engineMapped());
    QVERIFY(FMessages.isEmpty());
}

void TestBrowserRoad::downloadToForecast()
{
    QStringList proposals;
    BrowserHost::setSaveDialog([&proposals](QWidget *, const QString &proposedPath) {
        proposals << proposedPath;
        return proposedPath;
    });
    QSignalSpy finished(FForm->b01wbrow, &BrowserHost::downloadFinished);

    const QString typed = FServer.url(QStringLiteral("/"));
    fetch(typed);
    QCOMPARE(FForm->pc->currentWidget(), FForm->bts);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30'000);

    const QString dataFile = QDir(FWorkPath).filePath(QStringLiteral("data.csv"));
    QCOMPARE(proposals, QStringList{dataFile});
    const QList<QVariant> result = finished.takeFirst();
    QCOMPARE(result.at(0).toString(), dataFile);
    QVERIFY2(result.at(1).toBool(), qPrintable(result.at(2).toString()));
    QCOMPARE(workEntries(), QStringList{QStringLiteral("data.csv")});
    // The page went on through its link; the address line did not follow.
    QCOMPARE(FForm->b01wbrow->currentUrl(), QUrl(FServer.url(QStringLiteral("/obsdl.html"))));
    QCOMPARE(FForm->b02nvE->text(), typed);

    FForm->a07rdB->click();
    QCOMPARE(FMessages, QStringList{QStringLiteral("731件  読込を終了しました")});
    QCOMPARE(FForm->c03knL2->text(), QStringLiteral("731"));
    FForm->a02lnb->click();
    QVERIFY(FForm->network());
    FForm->a03ysB->click();
    QCOMPARE(FForm->Series1->count(), 366);
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join(QLatin1Char('\n'))));
}

void TestBrowserRoad::refusedDownloadLeavesNoFile()
{
    int asked = 0;
    BrowserHost::setSaveDialog([&asked](QWidget *, const QString &) {
        ++asked;
        return QString();
    });
    QSignalSpy finished(FForm->b01wbrow, &BrowserHost::downloadFinished);

    fetch(FServer.url(QStringLiteral("/")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30'000);

    QCOMPARE(asked, 1);
    QVERIFY(!finished.at(0).at(1).toBool());
    QCOMPARE(workEntries(), QStringList());

    FForm->a07rdB->click();
    QCOMPARE(FErrors.size(), 1);
    QVERIFY2(FErrors[0].contains(QStringLiteral("data.csv")), qPrintable(FErrors[0]));
    QVERIFY(FMessages.isEmpty());
    QCOMPARE(FForm->c03knL2->text(), QStringLiteral("c03knL2"));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BrowserHost::setModuleDirectory(QStringLiteral(TAVO_BROWSER_MODULE_DIR));
    TestBrowserRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_browser_road.moc"
