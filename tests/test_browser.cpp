#include "LoopbackHttp.h"
#include "TestFiles.h"
#include "browser/BrowserHost.h"
#include "common/TavoError.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTranslator>
#include <QTreeView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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
    void saveDialogAddsSuffix_data();
    void saveDialogAddsSuffix();
    void saveDialogColumnsRead();

private:
    LoopbackHttpServer FServer;
    QByteArray FCsv;
    QTemporaryDir FFiles;
    QString FPageFile;
};

void TestBrowser::initTestCase()
{
    FCsv = fixture("jma-daily-max-combined.csv");
    const QByteArray csvHeaders = "Content-Type: text/x-csv; charset=Shift_JIS\r\n"
                                  "Content-Disposition: attachment; filename=\"data.csv\"\r\n";
    FServer.serve("/", pageLinkingTo("/data.csv"));
    FServer.serve("/data.csv", httpResponse(csvHeaders, FCsv));
    // The connection drops halfway through the file.
    FServer.serve("/broken.html", pageLinkingTo("/broken.csv"));
    FServer.serve("/broken.csv", httpResponse(csvHeaders, FCsv.left(FCsv.size() / 2), FCsv.size()));
    FServer.serve("/plain.html", httpResponse("Content-Type: text/html\r\n", "<p>plain</p>"));
    // Reports the language the engine runs its pages in.
    FServer.serve("/language.html",
                  httpResponse("Content-Type: text/html\r\n",
                               "<script>new Image().src = '/seen?' + "
                               "Intl.DateTimeFormat().resolvedOptions().locale;</script>"));
    QVERIFY(FServer.start());

    QVERIFY(FFiles.isValid());
    FPageFile = QDir(FFiles.path()).filePath(QStringLiteral("page.html"));
    QFile page(FPageFile);
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<p>file</p>");
}

void TestBrowser::cleanup()
{
    BrowserHost::setSaveDialog({});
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
    QTest::newRow("no scheme") << QStringLiteral("www.data.jma.go.jp/gmd/risk/obsdl/index.php") << QString();
    QTest::newRow("web scheme without host") << QStringLiteral("http://") << QStringLiteral("ホスト");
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
    QVERIFY(!host.isLoaded());
    QVERIFY(host.currentUrl().isEmpty());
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
    QVERIFY(host.isLoaded());
    QVERIFY(engineMapped());
    QTRY_COMPARE_WITH_TIMEOUT(host.currentUrl(), QUrl(address), 30'000);

    // A rejected address after a page leaves that page where it is.
    QVERIFY_THROWS_EXCEPTION(TavoError, host.navigate(QStringLiteral("http://")));
    QCOMPARE(host.currentUrl(), QUrl(address));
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
            QVERIFY2(e.message().contains(QStringLiteral("ブラウザ以外の機能はこのまま使えます。")),
                     qPrintable(e.message()));
        }
        QVERIFY(!host.isLoaded());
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
    QTRY_COMPARE_WITH_TIMEOUT(host.currentUrl(), shown, 30'000);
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
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("files"); // what the working directory holds afterwards

    const QStringList none;
    QTest::newRow("proposed name accepted")
        << "/" << "data.csv" << QByteArray() << true << QStringList{"data.csv"};
    QTest::newRow("other name and folder")
        << "/" << "sub/tokyo.csv" << QByteArray() << true << QStringList{"sub", "sub/tokyo.csv"};
    QTest::newRow("replaces an older file")
        << "/" << "data.csv" << QByteArray("old\r\n") << true << QStringList{"data.csv"};
    QTest::newRow("refused") << "/" << "" << QByteArray() << false << none;
    QTest::newRow("refused keeps an older file")
        << "/" << "" << QByteArray("old\r\n") << false << QStringList{"data.csv"};
    QTest::newRow("connection lost") << "/broken.html" << "data.csv" << QByteArray() << false << none;
    QTest::newRow("connection lost keeps an older file")
        << "/broken.html" << "data.csv" << QByteArray("old\r\n") << false << QStringList{"data.csv"};
}

void TestBrowser::download()
{
    QFETCH(QString, page);
    QFETCH(QString, choice);
    QFETCH(QByteArray, existing);
    QFETCH(bool, ok);
    QFETCH(QStringList, files);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QDir dir(QDir(work.path()).canonicalPath());
    const CurrentDir inWork(dir.path());
    if (choice.startsWith(QStringLiteral("sub/")))
        QVERIFY(dir.mkdir(QStringLiteral("sub")));
    if (!existing.isEmpty()) {
        QFile old(dir.filePath(QStringLiteral("data.csv")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(existing);
    }

    QStringList proposals;
    BrowserHost::setSaveDialog([&](QWidget *, const QString &proposedPath) {
        proposals << proposedPath;
        return choice.isEmpty() ? QString() : dir.filePath(choice);
    });
    BrowserHost host;
    host.resize(400, 300);
    host.show();
    QSignalSpy finished(&host, &BrowserHost::downloadFinished);
    host.navigate(FServer.url(page));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30'000);

    QCOMPARE(proposals, QStringList{dir.filePath(QStringLiteral("data.csv"))});
    const QList<QVariant> result = finished.takeFirst();
    QCOMPARE(result.at(1).toBool(), ok);
    const QString error = result.at(2).toString();
    QCOMPARE(error.isEmpty(), ok);
    if (!ok && !choice.isEmpty())
        QVERIFY2(error.contains(dir.filePath(choice)), qPrintable(error));
    QCOMPARE(result.at(0).toString(), choice.isEmpty() ? QString() : dir.filePath(choice));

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
        QFile old(dir.filePath(QStringLiteral("data.csv")));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), existing);
    }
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
}

void TestBrowser::saveDialogAddsSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QDir dir(QDir(work.path()).canonicalPath());

    const std::unique_ptr<QFileDialog> dialog(
        BrowserHost::createSaveDialog(nullptr, dir.filePath(QStringLiteral("data.csv"))));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("data.csv"));
    name->clear();
    QTest::keyClicks(name, typed);
    QTest::keyClick(name, Qt::Key_Return);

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

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BrowserHost::setModuleDirectory(QStringLiteral(TAVO_BROWSER_MODULE_DIR));
    TestBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_browser.moc"
