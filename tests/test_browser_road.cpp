#include "BrowserTestAccess.h"
#include "LoopbackHttp.h"
#include "TestFiles.h"
#include "WindowTestAccess.h"
#include "app/Dialogs.h"
#include "app/Panel.h"
#include "app/tavoU.h"
#include "browser/BrowserHost.h"
#include "browser/SaveDialog.h"
#include "data/Dm.h"
#include "system/SystemConditions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Collects the texts of the program's message and error boxes instead of
// showing them, for as long as it lives.
class CaughtBoxes {
public:
    CaughtBoxes()
        : FPreviousMessageBox(dialogs::setMessageBox([this](const QString &text) { messages << text; })),
          FPreviousErrorBox(dialogs::setErrorBox([this](const QString &text) { errors << text; })),
          FPreviousQuestionBox(dialogs::setQuestionBox([this](const QString &text) {
              questions << text;
              return answers.isEmpty() ? false : answers.takeFirst();
          }))
    {
    }
    ~CaughtBoxes()
    {
        dialogs::setMessageBox(FPreviousMessageBox);
        dialogs::setErrorBox(FPreviousErrorBox);
        dialogs::setQuestionBox(FPreviousQuestionBox);
    }
    CaughtBoxes(const CaughtBoxes &) = delete;
    CaughtBoxes &operator=(const CaughtBoxes &) = delete;

    QStringList messages;
    QStringList errors;
    QStringList questions;
    QList<bool> answers; // the user's answers to the next questions (はい: true); いいえ after them

private:
    dialogs::Box FPreviousMessageBox;
    dialogs::Box FPreviousErrorBox;
    dialogs::Question FPreviousQuestionBox;
};

// A file's whole content, or a note that it cannot be read.
// The program's window and data module, and the globals that name them, for
// as long as it lives.
class RoadWindow {
public:
    RoadWindow() : form(std::make_unique<TtavoF>()), module(std::make_unique<Tdm>())
    {
        tavoF = form.get();
        dm = module.get();
        form->linkDataSource(*module);
    }
    ~RoadWindow()
    {
        form.reset();
        tavoF = nullptr;
        module.reset();
        dm = nullptr;
    }
    RoadWindow(const RoadWindow &) = delete;
    RoadWindow &operator=(const RoadWindow &) = delete;

    std::unique_ptr<TtavoF> form;
    std::unique_ptr<Tdm> module;
};

} // namespace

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
    void rejectedAddressShowsError_data();
    void rejectedAddressShowsError();
    void enterOpensTheAddress();
    void downloadToForecast();
    void refusedDownloadLeavesNoFile();
    void downloadNoticeNamesImportFile();
    void downloadCutAtLineEndShowsItsLastDay();
    void refusedDownloadKeepsData_data();
    void refusedDownloadKeepsData();
    void lockedDataKeepsBoth_data();
    void lockedDataKeepsBoth();
    void closingDuringDownloadAsks();
    void downloadsLeaveTheWindowsSize();
    void cancelByKeyFromPage();
    void tabOrderWithPage();
    void tabKeysFromThePage();

private:
    // Types the address as the user would and presses "ﾃﾞｰﾀ取得".
    void fetch(const QString &address);
    void deliverPosted();
    void checkBrowserTabOrder(const char *page);
    QStringList workEntries() const;

    LoopbackHttpServer FServer;
    QTemporaryDir FWork;
    QString FWorkPath;
    // Guards: whatever check fails, the working folder, the boxes and the
    // globals tavoF and dm are put back.
    std::optional<CurrentDir> FInWork;
    std::optional<CaughtBoxes> FBoxes;
    std::unique_ptr<RoadWindow> FRoad;
    TtavoF *FForm = nullptr;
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
    // The page reports each element that takes the focus and whether the
    // engine draws its focus ring (the page's :focus-visible).
    FServer.serve("/focus.html",
                  httpResponse("Content-Type: text/html\r\n",
                               "<a id=\"first\" href=\"#1\">first</a> <a id=\"last\" href=\"#2\">last</a><script>"
                               "document.addEventListener('focusin', e => { new Image().src = '/focus?' + e.target.id"
                               " + '-' + (e.target.matches(':focus-visible') ? 'ring' : 'none'); });"
                               "new Image().src = '/ready';</script>"));
    // Downloads of data.csv that do not end in a file ﾃﾞｰﾀ読込 reads. An
    // HTML page of 81 bytes offered as data.csv.
    const QByteArray page81 = "<html><head><title>Error</title></head><body><p>No data chosen.</p></body></html>";
    FServer.serve("/page.html", pageLinkingTo("/page.csv"));
    FServer.serve("/page.csv", httpResponse(csvHeaders(), page81));
    FServer.serve("/form.html", pagePostingTo("/cut.csv"));
    FServer.serve("/held.html", pageLinkingTo("/held.csv"));
    // Two years asked for, cut at a line end by a server that announced no
    // length: a well-formed shorter file, complete as far as anyone can tell.
    const QByteArray csv = fixture("jma-daily-max-combined.csv");
    FServer.serve("/short.html", pageLinkingTo("/short.csv"));
    FServer.serve("/short.csv", "HTTP/1.1 200 OK\r\n" + csvHeaders() + "Connection: close\r\n\r\n"
                                    + csv.left(csv.indexOf("2025/7/2,")));
    QVERIFY(FServer.start());

    QVERIFY(FWork.isValid());
    FWorkPath = QDir(FWork.path()).canonicalPath();
    FInWork.emplace(FWorkPath);
    QVERIFY(FInWork->changed());
    FBoxes.emplace();
}

void TestBrowserRoad::cleanupTestCase()
{
    FRoad.reset();
    FBoxes.reset();
    FInWork.reset();
}

void TestBrowserRoad::init()
{
    for (const QString &name : workEntries()) {
        const QFileInfo entry(QDir(FWorkPath).filePath(name));
        QVERIFY(entry.isDir() ? QDir(entry.filePath()).removeRecursively() : QFile::remove(entry.filePath()));
    }
    FBoxes->messages.clear();
    FBoxes->errors.clear();
    FBoxes->questions.clear();
    FBoxes->answers.clear();
    FRoad = std::make_unique<RoadWindow>();
    FForm = FRoad->form.get();
    FForm->setTrainingSeed(7);
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm));
    QTRY_VERIFY(FForm->a00P->caption().isEmpty());
    QCOMPARE(FForm->pc->currentWidget(), FForm->ats);
}

void TestBrowserRoad::cleanup()
{
    setSaveDialog({});
    FForm = nullptr;
    FRoad.reset();
}

// Delivers everything posted so far: a reaction that the steps before queued
// has happened once this returns.
void TestBrowserRoad::deliverPosted()
{
    bool delivered = false;
    QMetaObject::invokeMethod(qApp, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(delivered);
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

void TestBrowserRoad::rejectedAddressShowsError_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("named");
    QTest::newRow("empty") << QString() << QStringLiteral("ｱﾄﾞﾚｽ");
    QTest::newRow("unknown scheme") << QStringLiteral("foo:bar") << QStringLiteral("「foo:」");
}

void TestBrowserRoad::rejectedAddressShowsError()
{
    QFETCH(QString, address);
    QFETCH(QString, named);
    fetch(address);

    QCOMPARE(FBoxes->errors.size(), 1);
    QVERIFY2(FBoxes->errors[0].contains(address), qPrintable(FBoxes->errors[0]));
    QVERIFY2(FBoxes->errors[0].contains(named), qPrintable(FBoxes->errors[0]));
    QCOMPARE(FForm->pc->currentWidget(), FForm->ats);
    QVERIFY(!BrowserHostTestAccess::viewMade(*FForm->b01wbrow));
    QVERIFY(!engineMapped());
    QVERIFY(FBoxes->messages.isEmpty());
}

// Enter in the address line opens what it holds, as ﾃﾞｰﾀ取得 does.
void TestBrowserRoad::enterOpensTheAddress()
{
    const QString address = FServer.url(QStringLiteral("/plain.html"));
    FForm->pc->setCurrentWidget(FForm->bts);
    FForm->b02nvE->clear();
    QTest::keyClicks(FForm->b02nvE, address);
    QTest::keyClick(FForm->b02nvE, Qt::Key_Return);

    QTRY_COMPARE_WITH_TIMEOUT(BrowserHostTestAccess::shownUrl(*FForm->b01wbrow), QUrl(address), 30'000);
    QTRY_COMPARE(FServer.requestPaths("/plain.html").size(), 1);
    QCOMPARE(FForm->pc->currentWidget(), FForm->bts);
    QCOMPARE(FForm->b02nvE->text(), address);
    QVERIFY(FBoxes->messages.isEmpty());
    QVERIFY(FBoxes->errors.isEmpty());
}

void TestBrowserRoad::downloadToForecast()
{
    QStringList proposals;
    setSaveDialog([&proposals](QWidget *, const QString &proposedPath) {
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
    QCOMPARE(BrowserHostTestAccess::shownUrl(*FForm->b01wbrow), QUrl(FServer.url(QStringLiteral("/obsdl.html"))));
    QCOMPARE(FForm->b02nvE->text(), typed);
    // Said once the file is complete: name, folder, size (the fixture's
    // 14,630 bytes) and what to do next.
    QTRY_COMPARE(FBoxes->messages,
                 QStringList{QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞが終わりました｡\nﾌｧｲﾙ: data.csv\nﾌｫﾙﾀﾞ: %1\n"
                                            "大きさ: 14,630 ﾊﾞｲﾄ\n期間: 2024/1/1～2025/12/31(731日)\n"
                                            "「ﾃﾞｰﾀ読込」で読み込めます｡")
                                 .arg(QDir::toNativeSeparators(FWorkPath))});
    FBoxes->messages.clear();

    FForm->a07rdB->click();
    QCOMPARE(FBoxes->messages, QStringList{QStringLiteral("731件  読込を終了しました\n期間: 2024/1/1～2025/12/31(731日)")});
    QCOMPARE(FForm->c03knL2->text(), QStringLiteral("731"));
    FForm->a02lnb->click();
    QVERIFY(WindowTestAccess::network(*FForm));
    FForm->a03ysB->click();
    QCOMPARE(FForm->Series1->count(), 366);
    QVERIFY2(FBoxes->errors.isEmpty(), qPrintable(FBoxes->errors.join(QLatin1Char('\n'))));
}

void TestBrowserRoad::refusedDownloadLeavesNoFile()
{
    int asked = 0;
    setSaveDialog([&asked](QWidget *, const QString &) {
        ++asked;
        return QString();
    });
    QSignalSpy finished(FForm->b01wbrow, &BrowserHost::downloadFinished);

    fetch(FServer.url(QStringLiteral("/")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30'000);

    QCOMPARE(asked, 1);
    QVERIFY(!finished.at(0).at(1).toBool());
    QCOMPARE(workEntries(), QStringList());
    // The user said no: nothing to tell.
    deliverPosted();
    QVERIFY(FBoxes->messages.isEmpty());
    QVERIFY(FBoxes->errors.isEmpty());

    FForm->a07rdB->click();
    QCOMPARE(FBoxes->errors.size(), 1);
    QVERIFY2(FBoxes->errors[0].contains(QStringLiteral("data.csv")), qPrintable(FBoxes->errors[0]));
    QVERIFY(FBoxes->messages.isEmpty());
    QCOMPARE(FForm->c03knL2->text(), QStringLiteral("c03knL2"));
}

// Saved under another name, the file is not the one ﾃﾞｰﾀ読込 reads: the
// notice says which one that is.
void TestBrowserRoad::downloadNoticeNamesImportFile()
{
    QVERIFY(QDir(FWorkPath).mkdir(QStringLiteral("sub")));
    setSaveDialog([this](QWidget *, const QString &) {
        return QDir(FWorkPath).filePath(QStringLiteral("sub/tokyo.csv"));
    });
    fetch(FServer.url(QStringLiteral("/")));

    const QString folder = QDir::toNativeSeparators(QDir(FWorkPath).filePath(QStringLiteral("sub")));
    const QString imported = QDir::toNativeSeparators(QDir(FWorkPath).filePath(QStringLiteral("data.csv")));
    QTRY_COMPARE_WITH_TIMEOUT(FBoxes->messages,
                              QStringList{QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞが終わりました｡\nﾌｧｲﾙ: tokyo.csv\n"
                                                         "ﾌｫﾙﾀﾞ: %1\n大きさ: 14,630 ﾊﾞｲﾄ\n"
                                                         "「ﾃﾞｰﾀ読込」が読み込むのは「%2」です｡")
                                              .arg(folder, imported)},
                              30'000);
    QVERIFY(FBoxes->errors.isEmpty());
}

// Only the last date shows that a download was cut short: the notice and
// the end message both name it.
void TestBrowserRoad::downloadCutAtLineEndShowsItsLastDay()
{
    setSaveDialog([](QWidget *, const QString &proposedPath) { return proposedPath; });
    fetch(FServer.url(QStringLiteral("/short.html")));
    QTRY_COMPARE_WITH_TIMEOUT(FBoxes->messages.size(), 1, 30'000);
    QVERIFY2(FBoxes->messages[0].endsWith(QStringLiteral("\n期間: 2024/1/1～2025/7/1(548日)\n「ﾃﾞｰﾀ読込」で読み込めます｡")),
             qPrintable(FBoxes->messages[0]));
    FBoxes->messages.clear();
    FForm->a07rdB->click();
    QCOMPARE(FBoxes->messages, QStringList{QStringLiteral("548件  読込を終了しました\n期間: 2024/1/1～2025/7/1(548日)")});
    QVERIFY2(FBoxes->errors.isEmpty(), qPrintable(FBoxes->errors.join(QLatin1Char('\n'))));
}

// data.csv is the user's data: a download that ends in anything ﾃﾞｰﾀ読込
// does not read leaves it byte for byte, the box says why, and no notice
// says it can be read. The check knows data.csv by what it is: also saved
// through a linked folder, or in other capitals where the file system
// ignores case (as on Windows and macOS), also before there is a data.csv.
void TestBrowserRoad::refusedDownloadKeepsData_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("caseBlind"); // in a folder whose file system ignores case
    QTest::addColumn<QString>("saveAs");  // in the working folder
    QTest::addColumn<bool>("existing");   // the user's data.csv is there
    QTest::addColumn<QStringList>("said"); // what the error box says, in this order; %1: the folder
    const QString dataFile = QStringLiteral("%1") + QDir::separator() + QStringLiteral("data.csv");
    const auto refused = [](const QString &target, bool existing) {
        return QStringList{
            (existing ? QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞした内容は「ﾃﾞｰﾀ読込」で読み込めないため､「%1」を置き換えていません｡"
                                       "元のﾌｧｲﾙはそのままです｡")
                      : QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞした内容は「ﾃﾞｰﾀ読込」で読み込めないため､「%1」として保存していません｡"))
                .arg(target),
            QStringLiteral("ｻｰﾊﾞが返したのは 81 ﾊﾞｲﾄの HTML ﾍﾟｰｼﾞで､気象庁の CSV ではありません｡"),
            QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞした内容"), QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞした内容は残していません｡")};
    };
    const QString sep = QDir::separator();
    QTest::newRow("page that the import refuses")
        << "/page.html" << false << "data.csv" << true << refused(dataFile, true);
    QTest::newRow("cut, the engine's retry answered with a page")
        << "/form.html" << false << "data.csv" << true
        << QStringList{QStringLiteral("「%1」へのﾀﾞｳﾝﾛｰﾄﾞに失敗しました(通信が途中で切れました｡5,852 / 14,630 "
                                      "ﾊﾞｲﾄで途切れています)｡元のﾌｧｲﾙはそのままです｡").arg(dataFile)};
    QTest::newRow("page saved through a linked folder")
        << "/page.html" << false << "linked/data.csv" << true
        << refused("%1" + sep + "linked" + sep + "data.csv", true);
    QTest::newRow("page saved as Data.csv where case is ignored")
        << "/page.html" << true << "Data.csv" << true << refused("%1" + sep + "Data.csv", true);
    QTest::newRow("page saved as DATA.CSV before any data, where case is ignored")
        << "/page.html" << true << "DATA.CSV" << false << refused("%1" + sep + "DATA.CSV", false);
}

void TestBrowserRoad::refusedDownloadKeepsData()
{
    QFETCH(QString, page);
    QFETCH(bool, caseBlind);
    QFETCH(QString, saveAs);
    QFETCH(bool, existing);
    QFETCH(QStringList, said);
    std::optional<conditions::CaseBlindFolder> blind;
    std::optional<CurrentDir> inBlind;
    if (caseBlind) {
        blind.emplace();
        if (blind->path().isEmpty())
            QSKIP("no folder that ignores case: needs root, a loop device and exFAT's tools");
        inBlind.emplace(blind->path());
    }
    const QDir work = QDir::current();
    const QByteArray csv = fixture("jma-daily-max-combined.csv");
    FServer.serve("/cut.csv", QList<QByteArray>{httpResponse(csvHeaders(), csv.left(csv.size() * 2 / 5), csv.size()),
                                                httpResponse("Content-Type: text/html\r\n", "<p>Error</p>")});
    QStringList before;
    // The link goes as a link: a removal through it would empty the folder.
    const QString link = work.filePath(QStringLiteral("linked"));
    const auto unlink = qScopeGuard([&link] { QFile::remove(link); });
    if (saveAs.startsWith(QStringLiteral("linked/"))) {
        QVERIFY(QFile::link(work.path(), link));
        before << QStringLiteral("linked");
    }
    // The user's good data, 30 days of it.
    const QByteArray good = csv.left(csv.indexOf("2024/2/1"));
    if (existing) {
        writeTestFile(work.filePath(QStringLiteral("data.csv")), good);
        before << QStringLiteral("data.csv");
    }
    setSaveDialog([work, saveAs](QWidget *, const QString &) { return work.filePath(saveAs); });
    QSignalSpy finished(FForm->b01wbrow, &BrowserHost::downloadFinished);
    // The one question before the user's file is replaced: はい.
    FBoxes->answers = {true};

    fetch(FServer.url(page));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30'000);
    deliverPosted();

    QCOMPARE(FBoxes->questions, existing ? QStringList{QStringLiteral("「%1」はすでにあります｡置き換えますか?")
                                                            .arg(QDir::toNativeSeparators(work.filePath(saveAs)))}
                                         : QStringList());
    QCOMPARE(FBoxes->errors.size(), 1);
    qsizetype at = 0;
    for (const QString &part : said) {
        const QString text = part.contains(QLatin1String("%1")) ? part.arg(QDir::toNativeSeparators(work.path())) : part;
        at = FBoxes->errors[0].indexOf(text, at);
        QVERIFY2(at >= 0, qPrintable(text + QStringLiteral("\n--- in ---\n") + FBoxes->errors[0]));
    }
    QVERIFY2(!FBoxes->errors[0].contains(QStringLiteral(".part")), qPrintable(FBoxes->errors[0]));
    QVERIFY(FBoxes->messages.isEmpty());
    before.sort();
    QCOMPARE(work.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name), before);
    if (!existing)
        return;
    QCOMPARE(contentOf(work.filePath(QStringLiteral("data.csv"))), good);
    // And ﾃﾞｰﾀ読込 still reads it.
    FForm->a07rdB->click();
    QCOMPARE(FBoxes->messages, QStringList{QStringLiteral("31件  読込を終了しました\n期間: 2024/1/1～2024/1/31(31日)")});
}

// A data.csv that cannot be replaced, because another program holds it (on
// Windows, a spreadsheet that has it open) or a folder has its name, costs
// neither file: the download stays beside it under the first free name, and
// the box says why and where. A file on which another file system is
// mounted stands in for a held one here: it cannot be renamed over either.
void TestBrowserRoad::lockedDataKeepsBoth_data()
{
    QTest::addColumn<bool>("folder");      // data.csv is a folder, else a file held by a mount
    QTest::addColumn<QStringList>("taken"); // free names already used
    QTest::addColumn<QString>("kept"); // where the download was kept; empty: nowhere
    QTest::addColumn<QString>("said"); // %1: the folder
    const QString sep = QDir::separator();
    const auto held = [&sep](const QString &kept) {
        return QStringLiteral("「%1%2data.csv」はほかのﾌﾟﾛｸﾞﾗﾑが開いているため､置き換えられませんでした｡"
                              "元のﾌｧｲﾙはそのままです｡\n"
                              "ﾀﾞｳﾝﾛｰﾄﾞしたﾌｧｲﾙは「%1%2%3」として保存しました｡\n"
                              "Excel などのﾌﾟﾛｸﾞﾗﾑで「data.csv」を開いていれば閉じてから､もう一度ﾀﾞｳﾝﾛｰﾄﾞするか､"
                              "「%3」の名前を「data.csv」に変えてください｡")
            .arg("%1", sep, kept);
    };
    QTest::newRow("held by another program") << false << QStringList() << "data (2).csv" << held("data (2).csv");
    QTest::newRow("held, the first free name taken")
        << false << QStringList{"data (2).csv"} << "data (3).csv" << held("data (3).csv");
    // Refused as soon as it is chosen, before anything is downloaded.
    QTest::newRow("a folder in its place")
        << true << QStringList() << ""
        << QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞしたﾌｧｲﾙを「%1%2data.csv」に保存できません: ﾌｧｲﾙではなくﾌｫﾙﾀﾞです｡").arg("%1", sep);
}

void TestBrowserRoad::lockedDataKeepsBoth()
{
    QFETCH(bool, folder);
    QFETCH(QStringList, taken);
    QFETCH(QString, kept);
    QFETCH(QString, said);
    const QDir work(FWorkPath);
    const QString dataFile = work.filePath(QStringLiteral("data.csv"));
    const QByteArray csv = fixture("jma-daily-max-combined.csv");
    const QByteArray good = csv.left(csv.indexOf("2024/2/1"));
    for (const QString &name : taken)
        writeTestFile(work.filePath(name), "taken\r\n");
    std::optional<QScopeGuard<std::function<void()>>> unmount;
    if (folder) {
        QVERIFY(work.mkdir(QStringLiteral("data.csv")));
        writeTestFile(work.filePath(QStringLiteral("data.csv/keep.txt")), good);
    } else {
        writeTestFile(dataFile, good);
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("--bind"), dataFile, dataFile});
        if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
            QSKIP("holding data.csv with a mount on it needs mount --bind (root)");
        unmount.emplace([dataFile] { QProcess::execute(QStringLiteral("umount"), {dataFile}); });
    }
    setSaveDialog([](QWidget *, const QString &proposedPath) { return proposedPath; });
    QSignalSpy finished(FForm->b01wbrow, &BrowserHost::downloadFinished);
    FBoxes->answers = {true};

    fetch(FServer.url(QStringLiteral("/")));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30'000);
    deliverPosted();

    // A file is asked about once; a folder is refused without a question.
    QCOMPARE(FBoxes->questions.size(), folder ? 0 : 1);
    QCOMPARE(FBoxes->errors, QStringList{said.arg(QDir::toNativeSeparators(FWorkPath))});
    QVERIFY(FBoxes->messages.isEmpty());
    QStringList files = QStringList(taken) << QStringLiteral("data.csv");
    if (!kept.isEmpty())
        files << kept;
    files.sort();
    QCOMPARE(workEntries(), files);
    if (!kept.isEmpty())
        QCOMPARE(contentOf(work.filePath(kept)), csv);
    for (const QString &name : taken)
        QCOMPARE(contentOf(work.filePath(name)), QByteArray("taken\r\n"));
    if (folder) {
        QCOMPARE(contentOf(work.filePath(QStringLiteral("data.csv/keep.txt"))), good);
        return;
    }
    QCOMPARE(contentOf(dataFile), good);
    FForm->a07rdB->click();
    QCOMPARE(FBoxes->messages, QStringList{QStringLiteral("31件  読込を終了しました\n期間: 2024/1/1～2024/1/31(31日)")});
}

// Closing the window while a download runs asks first; いいえ keeps both, はい
// ends the download and leaves nothing of it.
void TestBrowserRoad::closingDuringDownloadAsks()
{
    const QByteArray csv = fixture("jma-daily-max-combined.csv");
    const QByteArray held = httpResponse(csvHeaders(), csv);
    FServer.serveHeld("/held.csv", held, held.size() - csv.size() / 2);
    const QByteArray old("old\r\n");
    writeTestFile(QDir(FWorkPath).filePath(QStringLiteral("data.csv")), old);
    setSaveDialog([](QWidget *, const QString &proposedPath) { return proposedPath; });
    QSignalSpy finished(FForm->b01wbrow, &BrowserHost::downloadFinished);
    FBoxes->answers = {true}; // data.csv may be replaced
    fetch(FServer.url(QStringLiteral("/held.html")));
    QTRY_VERIFY_WITH_TIMEOUT(FForm->b01wbrow->downloading(), 30'000);
    // The engine is writing beside data.csv.
    QTRY_VERIFY(workEntries().size() > 1);
    QCOMPARE(FBoxes->questions.size(), 1);
    FBoxes->questions.clear();

    const QString question = QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞ中です｡中止して終了しますか?");
    FBoxes->answers = {false};
    FForm->a001clBB->click();
    QCOMPARE(FBoxes->questions, QStringList{question});
    QVERIFY(FForm->isVisible());
    QVERIFY(FForm->b01wbrow->downloading());
    QVERIFY(finished.isEmpty());

    FBoxes->answers = {true};
    FForm->a001clBB->click();
    QCOMPARE(FBoxes->questions, (QStringList{question, question}));
    QVERIFY(!FForm->isVisible());
    QVERIFY(!FForm->b01wbrow->downloading());
    QCOMPARE(workEntries(), QStringList{QStringLiteral("data.csv")});
    QCOMPARE(contentOf(QDir(FWorkPath).filePath(QStringLiteral("data.csv"))), old);
    deliverPosted();
    QVERIFY(FBoxes->errors.isEmpty());
    QVERIFY(FBoxes->messages.isEmpty());
    FServer.cutHeld();

    // The real box: はい and いいえ, and いいえ unless the user picks はい.
    const std::unique_ptr<QMessageBox> box = dialogs::makeQuestion(question);
    QStringList buttons;
    for (QAbstractButton *b : box->buttons())
        buttons << b->text();
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("いいえ"), QStringLiteral("はい")}));
    QCOMPARE(box->defaultButton()->text(), QStringLiteral("いいえ"));
    QCOMPARE(box->escapeButton()->text(), QStringLiteral("いいえ"));
}

// Nothing a download shows changes the window's size: neither the strip
// that follows it under a long file name nor the notice at its end, three
// times over.
void TestBrowserRoad::downloadsLeaveTheWindowsSize()
{
    const QByteArray csv = fixture("jma-daily-max-combined.csv");
    const QByteArray held = httpResponse(csvHeaders(), csv);
    FServer.serveHeld("/held.csv", held, held.size() - csv.size() / 2);
    const QSize size(904, 641);
    QCOMPARE(FForm->size(), size);
    auto *strip = FForm->b01wbrow->findChild<QLabel *>(QStringLiteral("downloadStatus"));
    QVERIFY(strip);
    const QStringList names{QStringLiteral("data.csv"), QStringLiteral("東京_日最高気温_1996-2025_ダウンロード.csv"),
                            QStringLiteral("那覇_日最高気温_1996年1月1日から2025年12月31日までの30年分_2026年1月にダウンロード.csv")};
    for (const QString &name : names) {
        const QString target = QDir(FWorkPath).filePath(name);
        setSaveDialog([target](QWidget *, const QString &) { return target; });
        QSignalSpy finished(FForm->b01wbrow, &BrowserHost::downloadFinished);
        fetch(FServer.url(QStringLiteral("/held.html")));
        QTRY_VERIFY_WITH_TIMEOUT(strip->isVisible() && strip->text().contains(name), 30'000);
        deliverPosted();
        QVERIFY2(FForm->size() == size, qPrintable(QStringLiteral("%1 x %2 while downloading %3")
                                                        .arg(FForm->width()).arg(FForm->height()).arg(name)));
        FServer.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30'000);
        QVERIFY2(finished.at(0).at(1).toBool(), qPrintable(finished.at(0).at(2).toString()));
        deliverPosted();
        QVERIFY(!strip->isVisible());
        QVERIFY2(FForm->size() == size, qPrintable(QStringLiteral("%1 x %2 after downloading %3")
                                                        .arg(FForm->width()).arg(FForm->height()).arg(name)));
    }
    QCOMPARE(FBoxes->messages.size(), names.size());
    QVERIFY2(FBoxes->errors.isEmpty(), qPrintable(FBoxes->errors.join(QLatin1Char('\n'))));
}

// The page keeps the Tab key; Alt+S reaches the strip's cancel button with
// the keyboard in the page.
void TestBrowserRoad::cancelByKeyFromPage()
{
    const QByteArray csv = fixture("jma-daily-max-combined.csv");
    const QByteArray held = httpResponse(csvHeaders(), csv);
    FServer.serveHeld("/held.csv", held, held.size() - csv.size() / 2);
    setSaveDialog([](QWidget *, const QString &proposedPath) { return proposedPath; });
    QSignalSpy finished(FForm->b01wbrow, &BrowserHost::downloadFinished);
    fetch(FServer.url(QStringLiteral("/held.html")));
    QTRY_VERIFY_WITH_TIMEOUT(FForm->b01wbrow->downloading(), 30'000);
    QTRY_VERIFY(!workEntries().isEmpty());

    FForm->b02nvE->setFocus();
    QTest::keyClick(FForm->b02nvE, Qt::Key_Tab);
    QVERIFY(FForm->b01wbrow->isAncestorOf(FForm->focusWidget()));
    QTest::keyClick(FForm->windowHandle(), Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(finished.size(), 1); // a button pressed by its key clicks a moment later
    QCOMPARE(finished.at(0).at(0).toString(), QString());
    QCOMPARE(workEntries(), QStringList());
    deliverPosted();
    QVERIFY(FBoxes->errors.isEmpty());
    FServer.cutHeld();
}

// Where Tab and Shift+Tab take the focus on the browser tab with a page in
// it: the address line (b02nvE) comes before the page (b01wbrow), and the
// bar's close button follows them.
void TestBrowserRoad::checkBrowserTabOrder(const char *page)
{
    QWidget *bar = FForm->pc->tabBar();
    const auto inPage = [this] { return FForm->b01wbrow->isAncestorOf(FForm->focusWidget()); };
    const auto tabFrom = [this](QWidget *from, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        from->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(from, Qt::Key_Tab, modifiers);
        return FForm->focusWidget();
    };
    // What the page reported since the last look.
    qsizetype seen = FServer.requestPaths("/focus?").size();
    const auto focusReports = [this, &seen] {
        const QList<QByteArray> reports = FServer.requestPaths("/focus?");
        return reports.mid(std::exchange(seen, reports.size()));
    };
    QCOMPARE(tabFrom(bar), FForm->b02nvE);
    // The engine makes the page's widget once the page is under way.
    QTRY_VERIFY2_WITH_TIMEOUT((tabFrom(FForm->b02nvE), inPage()), page, 30'000);
    // The page's first element, drawn as focused from the keyboard.
    QList<QByteArray> reports;
    QTRY_VERIFY_WITH_TIMEOUT(!(reports += focusReports()).isEmpty(), 10'000);
    QCOMPARE(reports, QList<QByteArray>{"/focus?first-ring"});
    // Shift+Tab from it leaves the page for the address line.
    QTest::keyClick(FForm->focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(FForm->focusWidget(), FForm->b02nvE, 10'000);

    QCOMPARE(tabFrom(FForm->a001clBB), bar);
    QCOMPARE(tabFrom(FForm->b02nvE, Qt::ShiftModifier), bar);
    QVERIFY2((tabFrom(FForm->a001clBB, Qt::ShiftModifier), inPage()), page);
    reports.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!(reports += focusReports()).isEmpty(), 10'000);
    QCOMPARE(reports, QList<QByteArray>{"/focus?last-ring"});
    // Tab from the page's last element hands the focus on to the bar.
    QTest::keyClick(FForm->focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE_WITH_TIMEOUT(FForm->focusWidget(), FForm->a001clBB, 10'000);
}

void TestBrowserRoad::tabOrderWithPage()
{
    QVERIFY(QTest::qWaitForWindowActive(FForm));
    const QString first = FServer.url(QStringLiteral("/focus.html"));
    fetch(first);
    QTRY_COMPARE_WITH_TIMEOUT(BrowserHostTestAccess::shownUrl(*FForm->b01wbrow), QUrl(first), 30'000);
    // Its links are there once its script has run.
    QTRY_COMPARE_WITH_TIMEOUT(FServer.requestPaths("/ready").size(), 1, 30'000);
    checkBrowserTabOrder("first page");
    if (QTest::currentTestFailed())
        return;

    // A page of another site runs in another process, with a new widget.
    const qsizetype reported = FServer.requestPaths("/focus?").size();
    FForm->b02nvE->setFocus();
    QTest::keyClick(FForm->b02nvE, Qt::Key_Tab);
    const QPointer<QWidget> firstWidget = FForm->focusWidget();
    QVERIFY(FForm->b01wbrow->isAncestorOf(firstWidget));
    // Its report comes before the next page's.
    QTRY_COMPARE_WITH_TIMEOUT(FServer.requestPaths("/focus?").size(), reported + 1, 10'000);
    const QString other = QString(first).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    fetch(other);
    QTRY_COMPARE_WITH_TIMEOUT(BrowserHostTestAccess::shownUrl(*FForm->b01wbrow), QUrl(other), 30'000);
    QTRY_COMPARE_WITH_TIMEOUT(FServer.requestPaths("/ready").size(), 2, 30'000);
    QTRY_VERIFY_WITH_TIMEOUT(!firstWidget || !FForm->b01wbrow->isAncestorOf(firstWidget), 30'000);
    checkBrowserTabOrder("page of another site");
}

// Ctrl+Tab and Ctrl+PageUp switch tabs with the keyboard in the page too.
void TestBrowserRoad::tabKeysFromThePage()
{
    QVERIFY(QTest::qWaitForWindowActive(FForm));
    const QString page = FServer.url(QStringLiteral("/focus.html"));
    fetch(page);
    QTRY_COMPARE_WITH_TIMEOUT(BrowserHostTestAccess::shownUrl(*FForm->b01wbrow), QUrl(page), 30'000);
    const auto intoPage = [this] {
        FForm->pc->setCurrentWidget(FForm->bts);
        FForm->b02nvE->setFocus();
        QTest::keyClick(FForm->b02nvE, Qt::Key_Tab);
        return FForm->b01wbrow->isAncestorOf(FForm->focusWidget());
    };
    QTRY_VERIFY_WITH_TIMEOUT(intoPage(), 30'000);
    QTest::keyClick(FForm->windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(FForm->pc->currentWidget(), FForm->cts);
    QVERIFY(intoPage());
    QTest::keyClick(FForm->windowHandle(), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(FForm->pc->currentWidget(), FForm->ats);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BrowserHost::setModuleDirectory(QStringLiteral(TAVO_BROWSER_MODULE_DIR));
    // The browser's profile goes to the user's data folder: never the real
    // user's in a test.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    TestBrowserRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_browser_road.moc"
