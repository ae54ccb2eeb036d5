#include "BrowserTestAccess.h"
#include "LoopbackHttp.h"
#include "TestFiles.h"
#include "browser/BrowserHost.h"
#include "browser/SaveDialog.h"
#include "common/TavoError.h"
#include "system/SystemConditions.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLabel>
#include <QFileInfo>
#include <QTimer>
#include <QMessageBox>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTranslator>
#include <QTreeView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// The program's look for the whole application, as long as it lives: the
// window's 23 px font and a style sheet (the dark theme has one, and a
// style sheet changes how fonts reach the widgets of a dialog).
class ProgramLook {
public:
    ProgramLook() : FPreviousFont(QApplication::font()), FPreviousSheet(qApp->styleSheet())
    {
        QFont font(QStringLiteral("IPAGothic"));
        font.setPixelSize(23);
        QApplication::setFont(font);
        qApp->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 0 2px; }"));
    }
    ~ProgramLook()
    {
        qApp->setStyleSheet(FPreviousSheet);
        QApplication::setFont(FPreviousFont);
    }
    ProgramLook(const ProgramLook &) = delete;
    ProgramLook &operator=(const ProgramLook &) = delete;

private:
    QFont FPreviousFont;
    QString FPreviousSheet;
};

// What the agency's server answers where it expects the form's fields.
const QByteArray kErrorPage = "<html><body>Error</body></html>";

QStringList entries(const QString &dir)
{
    QStringList names;
    for (const QString &name :
         QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        names << name;
    names.sort();
    return names;
}

} // namespace

class TestBrowser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rejectsAddress_data();
    void rejectsAddress();
    void loadsEngineOnFirstNavigation();
    void refusesEngineWithoutSharedMemory();
    void opensAddress_data();
    void opensAddress();
    void asksForJapanese();
    void download_data();
    void download();
    void retryOfFormIsPlainGet();
    void progressAndCancel();
    void twoDownloadsInOneFolder();
    void fullDiskKeepsOldFile();
    void saveDialogAddsSuffix_data();
    void saveDialogAddsSuffix();
    void saveDialogColumnsRead();
    void downloadOverAFileAnsweredNo();
    void pageStorageSurvivesARestart();
    void secondCopyStillShowsThePage();

private:
    // What a copy of the program (this test as its own child) showed of
    // the page, with the user's data folder at dataHome.
    struct Shown {
        QString title;
        QString notice;
    };
    Shown showPageIn(QProcess &child, const QString &dataHome, const QString &url, bool hold);

    LoopbackHttpServer FServer;
    QByteArray FCsv;
    QTemporaryDir FFiles;
    QString FPageFile;
    qint64 FEndedPid = 0; // of a process that has ended
    QString FHostTag;     // this machine in a download's temporary name
};

void TestBrowser::initTestCase()
{
    FCsv = fixture("jma-daily-max-combined.csv");
    FServer.serve("/", pageLinkingTo("/data.csv"));
    FServer.serve("/data.csv", httpResponse(csvHeaders(), FCsv));
    // The connection drops halfway through the file.
    FServer.serve("/broken.html", pageLinkingTo("/broken.csv"));
    FServer.serve("/broken.csv", httpResponse(csvHeaders(), FCsv.left(FCsv.size() / 2), FCsv.size()));
    FServer.serve("/form.html", pagePostingTo("/obsdl.csv"));
    FServer.serve("/server-error.html", pageLinkingTo("/server-error.csv", "download"));
    FServer.serve("/server-error.csv",
                  "HTTP/1.1 500 Internal Server Error\r\n" + csvHeaders() + "Content-Length: 0\r\nConnection: close\r\n\r\n");
    // Pages that ask for a new window.
    FServer.serve("/blank-link.html", pageLinkingTo("/data.csv", "target=\"_blank\""));
    FServer.serve("/blank-form.html", pagePostingTo("/data.csv", "target=\"_blank\""));
    FServer.serve("/window-open.html", httpResponse("Content-Type: text/html\r\n",
                                                    "<script>window.open('/data.csv');</script>"));
    // Held after 40 % of the file, until cutHeld().
    FServer.serve("/held.html", pageLinkingTo("/held.csv"));
    const QByteArray held = httpResponse(csvHeaders(), FCsv);
    FServer.serveHeld("/held.csv", held, held.size() - FCsv.size() + FCsv.size() * 2 / 5);
    FServer.serve("/plain.html", httpResponse("Content-Type: text/html\r\n", "<p>plain</p>"));
    // Keeps a choice in the page's local storage, as the agency's page keeps
    // the station, element and period, and shows what it found there.
    FServer.serve("/stores.html",
                  httpResponse("Content-Type: text/html\r\n",
                               "<script>var before = localStorage.getItem('station');"
                               "localStorage.setItem('station', 's47662');"
                               "document.title = 'found ' + (before === null ? 'nothing' : before);</script>"));
    // Reports the language the engine runs its pages in.
    FServer.serve("/language.html",
                  httpResponse("Content-Type: text/html\r\n",
                               "<script>new Image().src = '/seen?' + "
                               "Intl.DateTimeFormat().resolvedOptions().locale;</script>"));
    QVERIFY(FServer.start());

    // This test program again, only to list its functions and end.
    QProcess ended;
    ended.setStandardOutputFile(QProcess::nullDevice());
    ended.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
    QVERIFY(ended.waitForStarted());
    FEndedPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    QVERIFY(FEndedPid > 0);
    FHostTag = QString::fromLatin1(
        QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Sha1).toHex().left(8));

    QVERIFY(FFiles.isValid());
    FPageFile = QDir(FFiles.path()).filePath(QStringLiteral("page.html"));
    QFile page(FPageFile);
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<p>file</p>");
}

void TestBrowser::init()
{
    // Replacing a file that is there is asked once: yes, unless a test says otherwise.
    BrowserHost::setReplaceQuestion([](const QString &) { return true; });
    // The form's answer breaks at 40 %; the engine asks the address again by
    // itself, with a plain GET, which the server answers with a short page.
    FServer.serve("/obsdl.csv", QList<QByteArray>{httpResponse(csvHeaders(), FCsv.left(FCsv.size() * 2 / 5), FCsv.size()),
                                                  httpResponse("Content-Type: text/html\r\n", kErrorPage)});
}

void TestBrowser::cleanup()
{
    setSaveDialog({});
}

// Runs before anything loads the engine: a rejected address must not load it.
void TestBrowser::rejectsAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("named"); // what the message must say besides the address
    QTest::newRow("empty") << QString() << QStringLiteral("空");
    QTest::newRow("spaces only") << QStringLiteral("   ") << QString();
    QTest::newRow("space before scheme") << QStringLiteral(" https://example.com/") << QStringLiteral("空白");
    QTest::newRow("space in host") << QStringLiteral("https://exa mple.com/") << QString();
    QTest::newRow("unclosed IPv6 host") << QStringLiteral("http://[::1") << QString();
    QTest::newRow("no scheme")
        << QStringLiteral("www.data.jma.go.jp/risk/obsdl/index.php")
        << QStringLiteral("「http://www.data.jma.go.jp/risk/obsdl/index.php」");
    QTest::newRow("host and port without scheme")
        << QStringLiteral("localhost:8765/obsdl.html") << QStringLiteral("「http://localhost:8765/obsdl.html」");
    QTest::newRow("numeric host and port without scheme")
        << QStringLiteral("127.0.0.1:8765/obsdl.html") << QStringLiteral("「http://127.0.0.1:8765/obsdl.html」");
    QTest::newRow("numeric host without scheme")
        << QStringLiteral("127.0.0.1/obsdl.html") << QStringLiteral("「http://127.0.0.1/obsdl.html」");
    QTest::newRow("web scheme without host") << QStringLiteral("http://") << QStringLiteral("ﾎｽﾄ");
    // Schemes the engine opens no page for: it stays on the page it shows.
    QTest::newRow("unknown scheme") << QStringLiteral("foo:bar") << QStringLiteral("「foo:」");
    QTest::newRow("mail address") << QStringLiteral("mailto:tavo@example.com") << QStringLiteral("「mailto:」");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/data.csv") << QStringLiteral("「ftp:」");
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << QStringLiteral("「javascript:」");
    QTest::newRow("web socket") << QStringLiteral("ws://127.0.0.1/") << QStringLiteral("「ws:」");
    QTest::newRow("engine's own page") << QStringLiteral("chrome://version") << QStringLiteral("「chrome:」");
    QTest::newRow("program resource") << QStringLiteral("qrc:/style/WINDOWSDARK.json") << QStringLiteral("「qrc:」");
    QTest::newRow("about page other than blank")
        << QStringLiteral("about:version") << QStringLiteral("about:blank");
    QTest::newRow("source of a refused address") << QStringLiteral("view-source:foo:bar") << QStringLiteral("view-source:");
}

void TestBrowser::rejectsAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, named);
    BrowserHost host;
    try {
        host.navigate(address);
        QFAIL("the address was accepted");
    } catch (const TavoError &e) {
        QVERIFY(!e.message().isEmpty());
        QVERIFY2(e.message().contains(address), qPrintable(e.message()));
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
    }
    QVERIFY(!BrowserHostTestAccess::viewMade(host));
    QVERIFY(BrowserHostTestAccess::shownUrl(host).isEmpty());
    QVERIFY(!engineMapped());
}

void TestBrowser::loadsEngineOnFirstNavigation()
{
    QVERIFY(!engineMapped());
    BrowserHost host;
    host.resize(400, 300);
    host.show();
    QVERIFY(!engineMapped());

    const QString address = FServer.url(QStringLiteral("/plain.html"));
    host.navigate(address);
    QVERIFY(BrowserHostTestAccess::viewMade(host));
    QVERIFY(engineMapped());
    QTRY_COMPARE_WITH_TIMEOUT(BrowserHostTestAccess::shownUrl(host), QUrl(address), 30'000);

    // A rejected address after a page leaves that page where it is.
    QVERIFY_THROWS_EXCEPTION(TavoError, host.navigate(QStringLiteral("http://")));
    QCOMPARE(BrowserHostTestAccess::shownUrl(host), QUrl(address));
}

// Where the engine cannot make shared memory it would end the whole process:
// the host says why in a box instead, and loads nothing. Runs only with
// /dev/shm read-only (ctest browser_without_shared_memory).
void TestBrowser::refusesEngineWithoutSharedMemory()
{
    if (qEnvironmentVariableIsEmpty("TAVO_TEST_SHM_READONLY"))
        QSKIP("needs /dev/shm read-only: see browser_without_shared_memory");
    BrowserHost host;
    host.show();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        try {
            host.navigate(FServer.url(QStringLiteral("/plain.html")));
            QFAIL("the engine was started");
        } catch (const TavoError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("「/dev/shm」")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("ﾌﾞﾗｳｻﾞ以外の機能はこのまま使えます｡")),
                     qPrintable(e.message()));
        }
        QVERIFY(!BrowserHostTestAccess::viewMade(host));
        QVERIFY(!engineMapped());
    }
}

// Every kind of address the host lets through is one the engine opens.
void TestBrowser::opensAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QUrl>("shown");
    const QString page = FServer.url(QStringLiteral("/plain.html"));
    QTest::newRow("http") << page << QUrl(page);
    QTest::newRow("scheme in capitals")
        << QStringLiteral("HTTP://127.0.0.1:%1/plain.html").arg(QUrl(page).port()) << QUrl(page);
    QTest::newRow("file") << QUrl::fromLocalFile(FPageFile).toString() << QUrl::fromLocalFile(FPageFile);
    QTest::newRow("data") << QStringLiteral("data:text/html,ok") << QUrl(QStringLiteral("data:text/html,ok"));
    QTest::newRow("blank page") << QStringLiteral("about:blank") << QUrl(QStringLiteral("about:blank"));
    QTest::newRow("page source") << QStringLiteral("view-source:") + page
                                 << QUrl(QStringLiteral("view-source:") + page);
}

void TestBrowser::opensAddress()
{
    QFETCH(QString, address);
    QFETCH(QUrl, shown);
    BrowserHost host;
    host.resize(400, 300);
    host.show();
    host.navigate(address);
    QTRY_COMPARE_WITH_TIMEOUT(BrowserHostTestAccess::shownUrl(host), shown, 30'000);
}

// The program speaks Japanese whatever the system's language (C.UTF-8 here):
// so do the engine's own pages and the language it asks pages for. The
// program's own locale (the chart's dates) stays the user's.
void TestBrowser::asksForJapanese()
{
    const QString locale = QLocale().name();
    BrowserHost host;
    host.resize(400, 300);
    host.show();
    host.navigate(FServer.url(QStringLiteral("/language.html")));
    QTRY_VERIFY_WITH_TIMEOUT(!FServer.lastRequest("/seen?").isEmpty(), 30'000);

    QCOMPARE(LoopbackHttpServer::requestPath(FServer.lastRequest("/seen?")), QByteArray("/seen?ja"));
    const QByteArray accepted =
        LoopbackHttpServer::headerValue(FServer.lastRequest("/language.html"), "Accept-Language");
    QVERIFY2(accepted.startsWith("ja"), accepted.constData());
    QCOMPARE(QLocale().name(), locale);
}

void TestBrowser::download_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("choice"); // relative to the working directory; empty refuses
    QTest::addColumn<QByteArray>("existing"); // data.csv before the download, if not empty
    QTest::addColumn<QStringList>("before"); // other files in the folder before it
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("reason"); // what the error says besides the target
    QTest::addColumn<QStringList>("files"); // what the working directory holds afterwards

    const QStringList none;
    const QByteArray old("old\r\n");
    const QString cut = QStringLiteral("通信が途中で切れました");
    QTest::newRow("proposed name accepted")
        << "/" << "data.csv" << QByteArray() << none << true << QString() << QStringList{"data.csv"};
    QTest::newRow("other name and folder")
        << "/" << "sub/tokyo.csv" << QByteArray() << none << true << QString() << QStringList{"sub", "sub/tokyo.csv"};
    QTest::newRow("replaces an older file")
        << "/" << "data.csv" << old << none << true << QString() << QStringList{"data.csv"};
    QTest::newRow("refused") << "/" << "" << QByteArray() << none << false << QString() << none;
    QTest::newRow("refused keeps an older file")
        << "/" << "" << old << none << false << QString() << QStringList{"data.csv"};
    QTest::newRow("connection lost") << "/broken.html" << "data.csv" << QByteArray() << none << false << cut << none;
    QTest::newRow("connection lost keeps an older file")
        << "/broken.html" << "data.csv" << old << none << false << cut << QStringList{"data.csv"};
    // The agency's form: the engine's own retry gets a page of 31 bytes,
    // complete as far as the engine can tell.
    QTest::newRow("cut, the engine's retry answered with a page")
        << "/form.html" << "data.csv" << old << none << false << QStringLiteral("%1 / 14,630 ﾊﾞｲﾄで途切れています").arg(
               QLocale(QLocale::Japanese).toString(14630 * 2 / 5))
        << QStringList{"data.csv"};
    QTest::newRow("cut under another name, the retry answered with a page")
        << "/form.html" << "sub/tokyo.csv" << QByteArray() << none << false << cut << QStringList{"sub"};
    QTest::newRow("server error")
        << "/server-error.html" << "data.csv" << old << none << false << QStringLiteral("ｻｰﾊﾞでｴﾗｰが発生しました")
        << QStringList{"data.csv"};
    // A download's temporary name carries its writer, "<pid>-<host>-<8 hex>"
    // (host: the first 8 hex digits of the SHA-1 of the machine's name).
    // Only those of this machine's ended processes go: a running process's
    // (here this one's), another machine's, look-alikes and names that say
    // nothing of their writer stay.
    const QString ended = QStringLiteral("%1-%2-0123abcd").arg(FEndedPid).arg(FHostTag);
    const QString running = QStringLiteral("%1-%2-0123abcd").arg(QCoreApplication::applicationPid()).arg(FHostTag);
    const QString otherHost = QStringLiteral("%1-%2-0123abcd").arg(FEndedPid).arg(FHostTag == "00000000" ? "00000001" : "00000000");
    const QStringList kept{"data.csv." + running + ".part.download", "data.csv." + otherHost + ".part",
                           "data.csv." + ended.toUpper() + ".part", "data.csv." + ended + ".part.txt",
                           "data.csv.0123456789ab.part.download", "data.csv.part"};
    QTest::newRow("leftovers of ended downloads removed")
        << "/" << "data.csv" << old
        << (QStringList(kept) << "data.csv." + ended + ".part.download" << "tokyo.csv." + ended + ".part")
        << true << QString() << (QStringList(kept) << "data.csv");
    QTest::newRow("link to a new window")
        << "/blank-link.html" << "data.csv" << old << none << true << QString() << QStringList{"data.csv"};
    QTest::newRow("form sent to a new window")
        << "/blank-form.html" << "data.csv" << old << none << true << QString() << QStringList{"data.csv"};
    QTest::newRow("window.open")
        << "/window-open.html" << "data.csv" << old << none << true << QString() << QStringList{"data.csv"};
}

void TestBrowser::download()
{
    QFETCH(QString, page);
    QFETCH(QString, choice);
    QFETCH(QByteArray, existing);
    QFETCH(QStringList, before);
    QFETCH(bool, ok);
    QFETCH(QString, reason);
    QFETCH(QStringList, files);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QDir dir(QDir(work.path()).canonicalPath());
    const CurrentDir inWork(dir.path());
    if (choice.startsWith(QStringLiteral("sub/")))
        QVERIFY(dir.mkdir(QStringLiteral("sub")));
    if (!existing.isEmpty())
        writeTestFile(dir.filePath(QStringLiteral("data.csv")), existing);
    for (const QString &name : before)
        writeTestFile(dir.filePath(name), "left\r\n");

    QStringList proposals;
    setSaveDialog([&](QWidget *, const QString &proposedPath) {
        proposals << proposedPath;
        return choice.isEmpty() ? QString() : dir.filePath(choice);
    });
    const bool there = !choice.isEmpty() && QFileInfo::exists(dir.filePath(choice));
    QStringList asked;
    BrowserHost::setReplaceQuestion([&asked](const QString &path) {
        asked << path;
        return true;
    });
    BrowserHost host;
    host.resize(400, 300);
    host.show();
    QSignalSpy finished(&host, &BrowserHost::downloadFinished);
    host.navigate(FServer.url(page));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30'000);

    QCOMPARE(proposals, QStringList{dir.filePath(QStringLiteral("data.csv"))});
    // One question, before a file that is there is replaced.
    QCOMPARE(asked, there ? QStringList{dir.filePath(choice)} : QStringList());
    const QList<QVariant> result = finished.takeFirst();
    QCOMPARE(result.at(1).toBool(), ok);
    const QString error = result.at(2).toString();
    QCOMPARE(error.isEmpty(), ok);
    if (!ok && !choice.isEmpty())
        QVERIFY2(error.contains(dir.filePath(choice)), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(result.at(0).toString(), choice.isEmpty() ? QString() : dir.filePath(choice));
    QVERIFY(!host.downloading());

    files.sort();
    QStringList found = entries(dir.path());
    if (found.contains(QStringLiteral("sub")))
        for (const QString &name : entries(dir.filePath(QStringLiteral("sub"))))
            found << QStringLiteral("sub/") + name;
    found.sort();
    QCOMPARE(found, files);
    if (ok) {
        QFile saved(dir.filePath(choice));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), FCsv);
    } else if (!existing.isEmpty()) {
        QFile kept(dir.filePath(QStringLiteral("data.csv")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), existing);
    }
}

// The retry of the form's download is the engine's own, not the server's
// idea: it asks again without the form.
void TestBrowser::retryOfFormIsPlainGet()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const CurrentDir inWork(work.path());
    setSaveDialog([](QWidget *, const QString &proposedPath) { return proposedPath; });
    BrowserHost host;
    host.resize(400, 300);
    host.show();
    QSignalSpy finished(&host, &BrowserHost::downloadFinished);
    host.navigate(FServer.url(QStringLiteral("/form.html")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30'000);
    QCOMPARE(FServer.requestLines("/obsdl.csv").mid(0, 2),
             (QList<QByteArray>{"POST /obsdl.csv HTTP/1.1", "GET /obsdl.csv HTTP/1.1"}));
}

// While the file comes in, the strip below the page says how far it has
// come; its button stops it, and nothing of it stays.
void TestBrowser::progressAndCancel()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QDir dir(QDir(work.path()).canonicalPath());
    const CurrentDir inWork(dir.path());
    const QByteArray old("old\r\n");
    writeTestFile(dir.filePath(QStringLiteral("data.csv")), old);
    setSaveDialog([](QWidget *, const QString &proposedPath) { return proposedPath; });
    BrowserHost host;
    host.resize(600, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    auto *status = host.findChild<QLabel *>(QStringLiteral("downloadStatus"));
    auto *progress = host.findChild<QProgressBar *>(QStringLiteral("downloadProgress"));
    auto *cancel = host.findChild<QPushButton *>(QStringLiteral("downloadCancel"));
    QVERIFY(status && progress && cancel);
    QVERIFY(!cancel->isVisible());
    QSignalSpy finished(&host, &BrowserHost::downloadFinished);

    host.navigate(FServer.url(QStringLiteral("/held.html")));
    // 40 % of the fixture's 14,630 bytes.
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("「data.csv」をﾀﾞｳﾝﾛｰﾄﾞ中: 5,852 / 14,630 ﾊﾞｲﾄ(40%)"),
                              30'000);
    QVERIFY(status->isVisible());
    QVERIFY(cancel->isVisible());
    QCOMPARE(progress->value(), 40);
    QVERIFY(host.downloading());
    // The engine is writing beside data.csv.
    QTRY_VERIFY(entries(dir.path()).size() > 1);

    // From the keyboard as well: Alt+S.
    QCOMPARE(cancel->text(), QStringLiteral("中止(&S)"));
    QTest::keyClick(host.windowHandle(), Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(finished.size(), 1); // a button pressed by its key clicks a moment later
    QCOMPARE(finished.at(0).at(0).toString(), QString());
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(entries(dir.path()), QStringList{"data.csv"});
    QFile kept(dir.filePath(QStringLiteral("data.csv")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
    QVERIFY(!host.downloading());
    QVERIFY(!cancel->isVisible());
    FServer.cutHeld();
}

// Two downloads into one folder at once, each from its own browser (as two
// copies of the program make them): the one that starts second leaves the
// first one's temporary file alone, and both end in their files.
void TestBrowser::twoDownloadsInOneFolder()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QDir dir(QDir(work.path()).canonicalPath());
    const CurrentDir inWork(dir.path());
    const QByteArray tokyo = fixture("jma-daily-max-separate.csv");
    const QByteArray first = httpResponse(csvHeaders(), FCsv), second = httpResponse(csvHeaders(), tokyo);
    FServer.serveHeld("/first.csv", first, first.size() - FCsv.size() / 2);
    FServer.serveHeld("/second.csv", second, second.size() - tokyo.size() / 2);
    FServer.serve("/first.html", pageLinkingTo("/first.csv"));
    FServer.serve("/second.html", pageLinkingTo("/second.csv"));

    BrowserHost one, two;
    setSaveDialog([&](QWidget *parent, const QString &) {
        return dir.filePath(parent == &one ? QStringLiteral("data.csv") : QStringLiteral("tokyo.csv"));
    });
    QSignalSpy oneFinished(&one, &BrowserHost::downloadFinished), twoFinished(&two, &BrowserHost::downloadFinished);
    for (BrowserHost *host : {&one, &two}) {
        host->resize(400, 300);
        host->show();
    }
    one.navigate(FServer.url(QStringLiteral("/first.html")));
    QTRY_VERIFY_WITH_TIMEOUT(one.downloading() && entries(dir.path()).size() == 1, 30'000);
    const QStringList firstPartial = entries(dir.path());
    QVERIFY2(firstPartial.first().startsWith(QStringLiteral("data.csv.")), qPrintable(firstPartial.first()));

    two.navigate(FServer.url(QStringLiteral("/second.html")));
    QTRY_VERIFY_WITH_TIMEOUT(two.downloading() && entries(dir.path()).size() == 2, 30'000);
    QVERIFY(entries(dir.path()).contains(firstPartial.first()));
    QVERIFY(oneFinished.isEmpty() && twoFinished.isEmpty());

    FServer.releaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(oneFinished.size() == 1 && twoFinished.size() == 1, 30'000);
    QVERIFY2(oneFinished.at(0).at(1).toBool(), qPrintable(oneFinished.at(0).at(2).toString()));
    QVERIFY2(twoFinished.at(0).at(1).toBool(), qPrintable(twoFinished.at(0).at(2).toString()));
    QCOMPARE(entries(dir.path()), (QStringList{"data.csv", "tokyo.csv"}));
    QFile data(dir.filePath(QStringLiteral("data.csv"))), other(dir.filePath(QStringLiteral("tokyo.csv")));
    QVERIFY(data.open(QIODevice::ReadOnly) && other.open(QIODevice::ReadOnly));
    QCOMPARE(data.readAll(), FCsv);
    QCOMPARE(other.readAll(), tokyo);
}

// A folder on a file system too small for the file: the engine stops when
// the disk is full. Needs a small file system of its own (tmpfs, as root).
void TestBrowser::fullDiskKeepsOldFile()
{
    if (!conditions::supports(conditions::Condition::SmallFileSystem))
        QSKIP("a small file system of its own is made with tmpfs on Linux only");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString mount = QDir(work.path()).canonicalPath();
    // The engine lets go of its file on a thread of its own, a moment after
    // the download has ended: the file system waits for it when it goes.
    const conditions::SmallFileSystem small(mount, 128 * 1024);
    if (!small.isMounted())
        QSKIP("a small file system needs mount -t tmpfs (root)");
    const QDir dir(mount);
    const CurrentDir inWork(mount);
    const QByteArray old("old\r\n");
    writeTestFile(dir.filePath(QStringLiteral("data.csv")), old);
    // 1 MB of the agency's lines: eight times the room there is.
    QByteArray big;
    while (big.size() < 1'000'000)
        big += FCsv;
    FServer.serve("/big.csv", httpResponse(csvHeaders(), big));
    FServer.serve("/big.html", pageLinkingTo("/big.csv"));

    setSaveDialog([](QWidget *, const QString &proposedPath) { return proposedPath; });
    BrowserHost host;
    host.resize(400, 300);
    host.show();
    QSignalSpy finished(&host, &BrowserHost::downloadFinished);
    host.navigate(FServer.url(QStringLiteral("/big.html")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30'000);

    QCOMPARE(finished.at(0).at(1).toBool(), false);
    const QString error = finished.at(0).at(2).toString();
    QVERIFY2(error.contains(QStringLiteral("保存先のﾃﾞｨｽｸに空きがありません")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("元のﾌｧｲﾙはそのままです")), qPrintable(error));
    QCOMPARE(entries(mount), QStringList{"data.csv"});
    QFile kept(dir.filePath(QStringLiteral("data.csv")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
}

// The dialog is shown without a modal loop: the name is typed and Enter
// pressed as the user would.
void TestBrowser::saveDialogAddsSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("bare name") << QStringLiteral("data") << QStringLiteral("data.csv");
    QTest::newRow("name with .csv") << QStringLiteral("data.csv") << QStringLiteral("data.csv");
    QTest::newRow("other suffix kept") << QStringLiteral("tokyo.txt") << QStringLiteral("tokyo.txt");
    // Chosen without the dialog's own question: the program asks once it
    // has checked the target.
    QTest::newRow("a file that is there") << QStringLiteral("old") << QStringLiteral("old.csv");
}

void TestBrowser::saveDialogAddsSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QDir dir(QDir(work.path()).canonicalPath());

    writeTestFile(dir.filePath(QStringLiteral("old.csv")), "old\r\n");

    const std::unique_ptr<QFileDialog> dialog(
        BrowserHost::createSaveDialog(nullptr, dir.filePath(QStringLiteral("data.csv"))));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("data.csv"));
    name->clear();
    QTest::keyClicks(name, typed);
    // A question the dialog would ask is answered いいえ and noted.
    QString asked;
    QTimer::singleShot(1000, dialog.get(), [&asked] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked = box->text();
            box->done(QMessageBox::No);
        }
    });
    QTest::keyClick(name, Qt::Key_Return);

    QCOMPARE(asked, QString());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->selectedFiles(), QStringList{dir.filePath(saved)});
}

// At the window's 23 px font the columns of the file list were cut or went
// off its right edge: in the program's Japanese, each must show whole, wide
// enough for its title and for what it says about a file with a name such
// as a user gives.
void TestBrowser::saveDialogColumnsRead()
{
    const ProgramLook look;
    QTranslator japanese;
    QVERIFY(japanese.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&japanese);
    const auto uninstall = qScopeGuard([&japanese] { QCoreApplication::removeTranslator(&japanese); });
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QFile file(QDir(work.path()).filePath(QStringLiteral("tokyo-1991-2020-max.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(FCsv);
    file.close();

    const std::unique_ptr<QFileDialog> dialog(BrowserHost::createSaveDialog(nullptr, file.fileName()));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(list);
    QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 1);
    const QModelIndex row = list->model()->index(0, 0, list->rootIndex());
    QHeaderView *header = list->header();
    QCOMPARE(header->count() - header->hiddenSectionCount(), 4); // name, size, type, date
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString title = list->model()->headerData(section, Qt::Horizontal).toString();
        const QString cell = row.siblingAtColumn(section).data().toString();
        const int left = header->sectionViewportPosition(section);
        const int width = header->sectionSize(section);
        QVERIFY2(left >= 0 && left + width <= header->viewport()->width(), qPrintable(title));
        QVERIFY2(width >= header->fontMetrics().horizontalAdvance(title), qPrintable(title));
        QVERIFY2(width >= list->fontMetrics().horizontalAdvance(cell), qPrintable(cell));
    }
}

TestBrowser::Shown TestBrowser::showPageIn(QProcess &child, const QString &dataHome, const QString &url, bool hold)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments{QStringLiteral("--show-page"), url};
    if (hold)
        arguments << QStringLiteral("--hold");
    child.start(QCoreApplication::applicationFilePath(), arguments);
    Shown shown;
    QByteArray out;
    const bool told = QTest::qWaitFor(
        [&] {
            out += child.readAllStandardOutput();
            return out.contains("notice=") && out.endsWith('\n');
        },
        60'000);
    if (!told)
        qWarning("the child showed nothing: %s", child.readAllStandardError().constData());
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("title="))
            shown.title = QString::fromUtf8(line.mid(6));
        else if (line.startsWith("notice="))
            shown.notice = QString::fromUtf8(line.mid(7));
    }
    if (!hold)
        child.waitForFinished(60'000);
    return shown;
}

// The one question before a download replaces a file, answered いいえ: the
// file stays as it was, and nothing is said (the user decided).
void TestBrowser::downloadOverAFileAnsweredNo()
{
    QTemporaryDir work;
    const QDir dir(QDir(work.path()).canonicalPath());
    const CurrentDir inWork(dir.path());
    writeTestFile(dir.filePath(QStringLiteral("data.csv")), "old\r\n");
    setSaveDialog([&dir](QWidget *, const QString &) { return dir.filePath(QStringLiteral("data.csv")); });
    int asked = 0;
    BrowserHost::setReplaceQuestion([&asked](const QString &) {
        ++asked;
        return false;
    });
    BrowserHost host;
    host.resize(400, 300);
    host.show();
    QSignalSpy finished(&host, &BrowserHost::downloadFinished);
    host.navigate(FServer.url(QStringLiteral("/")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30'000);
    QCOMPARE(asked, 1);
    QCOMPARE(finished.first().at(0).toString(), QString()); // refused by the user: no box
    QCOMPARE(finished.first().at(1).toBool(), false);
    QCOMPARE(contentOf(dir.filePath(QStringLiteral("data.csv"))), QByteArray("old\r\n"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("data.csv")});
}

// What a page stores (its local storage, as the agency's page keeps the
// user's station, element and period) is there again in the next run, as
// in the user's own browser.
void TestBrowser::pageStorageSurvivesARestart()
{
    QTemporaryDir dataHome;
    const QString url = FServer.url(QStringLiteral("/stores.html"));
    QProcess first;
    QCOMPARE(showPageIn(first, dataHome.path(), url, false).title, QStringLiteral("found nothing"));
    QCOMPARE(first.exitCode(), 0);
    QProcess second;
    const Shown again = showPageIn(second, dataHome.path(), url, false);
    QCOMPARE(again.title, QStringLiteral("found s47662"));
    QCOMPARE(again.notice, QString());
    QCOMPARE(second.exitCode(), 0);
}

// A second copy of the program while the first runs still shows the page;
// its browser keeps nothing and says so, and the first copy's store stays
// as the first left it.
void TestBrowser::secondCopyStillShowsThePage()
{
    QTemporaryDir dataHome;
    const QString url = FServer.url(QStringLiteral("/stores.html"));
    QProcess holder;
    const auto stop = qScopeGuard([&holder] {
        holder.closeWriteChannel(); // the copy ends when its input does
        if (!holder.waitForFinished(30'000))
            holder.kill();
    });
    QCOMPARE(showPageIn(holder, dataHome.path(), url, true).title, QStringLiteral("found nothing"));
    QProcess second;
    const Shown shown = showPageIn(second, dataHome.path(), url, false);
    QCOMPARE(shown.title, QStringLiteral("found nothing"));
    QCOMPARE(shown.notice, QStringLiteral("ほかの tavo がﾌﾞﾗｳｻﾞの記録を使っているため､"
                                          "このｳｨﾝﾄﾞｳでﾍﾟｰｼﾞで選んだ地点や期間は今回かぎりです｡"));
    QCOMPARE(second.exitCode(), 0);
}

namespace {

// This program as a copy of tavo's browser for the profile tests: shows
// the page at url until it has a title, prints "title=" and the notice line
// ("notice=", empty when there is none), and ends; with --hold only once its
// standard input closes.
int showPage(const QString &url, bool hold)
{
    BrowserHost host;
    host.resize(400, 300);
    host.show();
    host.navigate(url);
    const bool titled = QTest::qWaitFor(
        [&host] { return BrowserHostTestAccess::shownTitle(host).startsWith(QLatin1String("found ")); }, 60'000);
    const auto *notice = host.findChild<QLabel *>(QStringLiteral("browserNotice"));
    std::printf("title=%s\nnotice=%s\n", qUtf8Printable(BrowserHostTestAccess::shownTitle(host)),
                notice && !notice->isHidden() ? qUtf8Printable(notice->text()) : "");
    std::fflush(stdout);
    if (hold) {
        QFile in;
        in.open(stdin, QIODevice::ReadOnly);
        in.readAll(); // until the test closes it
    }
    return titled ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BrowserHost::setModuleDirectory(QStringLiteral(TAVO_BROWSER_MODULE_DIR));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 3 && arguments[1] == QLatin1String("--show-page"))
        return showPage(arguments[2], arguments.contains(QStringLiteral("--hold")));
    // The browser's profile goes to the user's data folder: never the real
    // user's in a test.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    TestBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_browser.moc"
