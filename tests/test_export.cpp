// The forecast leaving the window (the chart's menu: copy, PNG, CSV) and a
// file coming in (dropped on the window).

#include "CsvFixtures.h"
#include "StoreState.h"
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestAccess.h"
#include "app/ChartMenu.h"
#include "app/Dialogs.h"
#include "app/Look.h"
#include "app/Style.h"
#include "app/tavoU.h"
#include "browser/SaveDialog.h"
#include "data/Dm.h"

#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include <cmath>
#include <numbers>
#include <optional>

namespace {

const QString kNoForecast = QStringLiteral("予想がまだありません｡「学習」のあと「気温予測」を押すと使えます｡");
const QStringList kEntries{QStringLiteral("画像をｺﾋﾟｰ(&C)"), QStringLiteral("画像として保存(&S)..."),
                           QStringLiteral("予想をCSVで保存(&V)...")};
// The chart's picture by the screen's scale: 841 x 289 at 96 dpi, as laid
// out on the forecast tab, and as measured on screens of 150 % and 200 %.
QSize chartPicture(qreal devicePixelRatio)
{
    if (devicePixelRatio == 1.5)
        return {1262, 434};
    if (devicePixelRatio == 2)
        return {1682, 578};
    return {841, 289};
}

// A seasonal year: 5 degrees in winter, 29 in summer.
QByteArray seasons(QDate from, int n)
{
    return dataLines(from, n, [from](int i) {
        const int dayOfYear = from.addDays(i).dayOfYear();
        return int(std::lround(17 - 12 * std::cos(2 * std::numbers::pi * (dayOfYear - 15) / 365.25)));
    });
}

} // namespace

class TestExport : public QObject, WindowFixture {
    Q_OBJECT

    QTemporaryDir dir;
    std::optional<CurrentDir> workingDir;
    QStringList messages;
    QStringList errors;
    QStringList proposed; // what the save dialog proposed
    QString chosen;       // what the user picks there; empty: cancel

    QString path(const QString &name) const { return dir.filePath(name); }

    void showForm()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->ensureSetUp();
    }

    // Imports a year and a half of seasonal days from data.csv, trains and
    // forecasts from kToday.
    void forecast()
    {
        writeTestFile(path("data.csv"), kAgencyHeader + seasons(QDate(2022, 1, 1), 1000));
        form->a07rdB->click();
        form->a02lnb->click();
        form->a03ysB->click();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        messages.clear();
    }

    // Opens the chart's menu from the keyboard, as a user on the focused chart.
    QMenu *openMenu()
    {
        form->a05cht->setFocus();
        QTest::keyClick(form->a05cht, Qt::Key_F10, Qt::ShiftModifier);
        auto *menu = form->a05cht->findChild<QMenu *>();
        return menu && QTest::qWaitFor([menu] { return menu->isVisible(); }) ? menu : nullptr;
    }

    QAction *entry(QMenu *menu, int i) { return menu->actions().value(i); }

    // A right click as the window system reports it, at a point of the window.
    void rightClick(QPoint at)
    {
        QWindow *window = form->windowHandle();
        const QPoint global = form->mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
                window, QPointF(at), QPointF(global), type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                Qt::RightButton, type);
        }
    }

    QPoint overChart() const { return form->a05cht->mapTo(form.get(), form->a05cht->rect().center()); }

    QPlatformDragQtResponse drag(const QMimeData &data)
    {
        return QWindowSystemInterface::handleDrag(form->windowHandle(), &data, overChart(), Qt::CopyAction | Qt::MoveAction,
                                                  Qt::LeftButton, Qt::NoModifier);
    }
    QPlatformDropQtResponse drop(const QMimeData &data)
    {
        return QWindowSystemInterface::handleDrop(form->windowHandle(), &data, overChart(), Qt::CopyAction | Qt::MoveAction,
                                                  Qt::LeftButton, Qt::NoModifier);
    }

private slots:
    void initTestCase()
    {
        workingDir.emplace(dir.path());
        dialogs::setMessageBox([this](const QString &t) { messages << t; });
        dialogs::setErrorBox([this](const QString &t) { errors << t; });
        setSaveDialog([this](QWidget *, const QString &p) {
            proposed << p;
            return chosen;
        });
        QVERIFY(styleAsTheProgram());
    }
    void cleanupTestCase() { workingDir.reset(); }

    void init()
    {
        messages.clear();
        errors.clear();
        proposed.clear();
        chosen.clear();
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
            if (!QFile::remove(path(name)))
                QDir(path(name)).removeRecursively();
        }
        openWindow();
    }
    void cleanup() { closeWindow(); }

    // Right click, the Menu key and Shift+F10 on the focused chart open the
    // menu; before a forecast its entries are there, disabled, and say why.
    void menuOpens_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Shift+F10") << "Shift+F10";
        QTest::newRow("Menu key") << "Menu";
        QTest::newRow("right click") << "right click";
    }
    void menuOpens()
    {
        QFETCH(QString, how);
        showForm();
        form->a05cht->setFocus();
        if (how == QLatin1String("Shift+F10"))
            QTest::keyClick(form->a05cht, Qt::Key_F10, Qt::ShiftModifier);
        else if (how == QLatin1String("Menu"))
            QTest::keyClick(form->a05cht, Qt::Key_Menu);
        else
            rightClick(form->a05cht->viewport()->mapTo(form.get(), QPoint(400, 150)));
        auto *menu = form->a05cht->findChild<QMenu *>();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->actions().size(), kEntries.size());
        for (int i = 0; i < kEntries.size(); ++i) {
            QCOMPARE(entry(menu, i)->text(), kEntries[i]);
            QVERIFY(!entry(menu, i)->isEnabled());
            QCOMPARE(entry(menu, i)->toolTip(), kNoForecast);
        }
        QVERIFY(menu->toolTipsVisible());
        // A disabled entry does nothing, even when triggered.
        entry(menu, 2)->trigger();
        QVERIFY(proposed.isEmpty());
        QVERIFY(errors.isEmpty());
    }

    // Shift+F10 elsewhere is not the chart's. The menu opens while the key
    // is handled (as on the chart, below), so nothing is waited for.
    void shiftF10ElsewhereOpensNoMenu()
    {
        showForm();
        form->a03ysB->setFocus();
        QTest::keyClick(form->a03ysB, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(!form->a05cht->findChild<QMenu *>());
        form->a05cht->setFocus();
        QTest::keyClick(form->a05cht, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(form->a05cht->findChild<QMenu *>());
    }

    void entriesEnabledAfterAForecast()
    {
        showForm();
        forecast();
        QMenu *menu = openMenu();
        QVERIFY(menu);
        for (int i = 0; i < kEntries.size(); ++i) {
            QVERIFY(entry(menu, i)->isEnabled());
            QVERIFY(entry(menu, i)->toolTip() != kNoForecast);
        }
        menu->hide();
    }

    // The chart as a picture on the clipboard, at the screen's device pixel
    // ratio (also run on a 150 % screen, tests/CMakeLists.txt).
    void copyPutsTheChartOnTheClipboard()
    {
        showForm();
        forecast();
        QGuiApplication::clipboard()->clear();
        QMenu *menu = openMenu();
        QVERIFY(menu);
        entry(menu, 0)->trigger();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), chartPicture(form->devicePixelRatio()));
        // The forecast's line colour is in it.
        bool line = false;
        for (int y = 0; y < copied.height() && !line; ++y) {
            for (int x = 0; x < copied.width() && !line; ++x)
                line = copied.pixelColor(x, y) == QColor(68, 102, 163);
        }
        QVERIFY(line);
        QVERIFY(messages.isEmpty());
    }

    // A PNG that decodes, at the chart's size on the screen, under the
    // proposed name in the current folder.
    void saveThePicture()
    {
        showForm();
        forecast();
        chosen = path("ｸﾞﾗﾌ.png");
        QMenu *menu = openMenu();
        QVERIFY(menu);
        entry(menu, 1)->trigger();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(proposed, QStringList{path("予想_20240815.png")});
        QImageReader reader(chosen);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage saved = reader.read();
        QVERIFY2(!saved.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(saved.size(), chartPicture(form->devicePixelRatio()));
        // 96 dpi times the scale, so a word processor places it at the size
        // the screen shows.
        QCOMPARE(std::lround(saved.dotsPerMeterX() * 0.0254), form->devicePixelRatio() == 1.5 ? 144L : 96L);
        QVERIFY(messages.isEmpty());
    }

    // The 366 days with their normals, for Excel: the mark, the source line,
    // the columns, CRLF, one decimal, the forecast's dates.
    void saveTheForecastAsCsv()
    {
        showForm();
        forecast();
        chosen = path("予想.csv");
        QMenu *menu = openMenu();
        QVERIFY(menu);
        entry(menu, 2)->trigger();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(proposed, QStringList{path("予想_20240815.csv")});
        const QByteArray bytes = contentOf(chosen);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QString text = QString::fromUtf8(bytes.mid(3));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), 2 + 366);
        QCOMPARE(lines[0], QStringLiteral("元データ,%1,学習日,2024/08/15").arg(QDir::toNativeSeparators(path("data.csv"))));
        QCOMPARE(lines[1], QStringLiteral("日付,予想最高気温(℃),平年値(℃),平年の下限(℃),平年の上限(℃)"));
        const QRegularExpression day(QStringLiteral("^(\\d{4}/\\d\\d/\\d\\d),-?\\d+\\.\\d,-?\\d+\\.\\d,-?\\d+\\.\\d,-?\\d+\\.\\d$"));
        for (const QString &line : lines.mid(2))
            QVERIFY2(day.match(line).hasMatch(), qPrintable(line));
        QVERIFY(lines[2].startsWith(QStringLiteral("2024/08/15,")));
        QVERIFY(lines[3].startsWith(QStringLiteral("2024/08/16,")));
        QVERIFY(lines.last().startsWith(QStringLiteral("2025/08/15,")));
        QCOMPARE(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n")));
        // The file the records came from stays as it was.
        QCOMPARE(contentOf(path("data.csv")), kAgencyHeader + seasons(QDate(2022, 1, 1), 1000));
    }

    // A cancelled dialog writes nothing and says nothing.
    void cancelSavesNothing()
    {
        showForm();
        forecast();
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);
        QMenu *menu = openMenu();
        QVERIFY(menu);
        entry(menu, 1)->trigger();
        entry(menu, 2)->trigger();
        QCOMPARE(proposed.size(), 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
        QVERIFY(errors.isEmpty());
        QVERIFY(messages.isEmpty());
    }

    // Nothing is written over the file ﾃﾞｰﾀ読込 reads, however it is named,
    // nor over a folder or into a folder that is not there. The message
    // names what was to be saved, where, and why.
    void saveRefusals_data()
    {
        QTest::addColumn<int>("entryIndex");
        QTest::addColumn<QString>("target"); // in the test's folder
        QTest::addColumn<QString>("why");    // %1: the test's folder
        const QString overData = QStringLiteral("「ﾃﾞｰﾀ読込」が読み込むﾌｧｲﾙ「%1/data.csv」と同じﾌｧｲﾙです(上書きするとﾃﾞｰﾀが失われます)");
        QTest::newRow("picture over data.csv") << 1 << "data.csv" << overData;
        QTest::newRow("CSV over data.csv") << 2 << "data.csv" << overData;
        QTest::newRow("CSV over data.csv through a link") << 2 << "link/data.csv" << overData;
        QTest::newRow("CSV over a folder") << 2 << "folder" << "ﾌｧｲﾙではなくﾌｫﾙﾀﾞです";
        QTest::newRow("picture into a missing folder") << 1 << "missing/a.png" << "ﾌｧｲﾙまたはﾌｫﾙﾀﾞがありません";
    }
    void saveRefusals()
    {
        QFETCH(int, entryIndex);
        QFETCH(QString, target);
        QFETCH(QString, why);
        if (target.startsWith(QLatin1String("link/")) && !conditions::supports(conditions::Condition::SymbolicLinks))
            QSKIP("QFile::link makes a shortcut (.lnk) here, which the system does not follow");
        showForm();
        forecast();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(dir.path(), path("link")));
        chosen = path(target);
        QMenu *menu = openMenu();
        QVERIFY(menu);
        entry(menu, entryIndex)->trigger();
        const QString what = entryIndex == 1 ? QStringLiteral("ｸﾞﾗﾌの画像") : QStringLiteral("予想のCSV");
        // Paths as the system writes them (backslashes on Windows).
        QCOMPARE(errors, QStringList{QStringLiteral("%1をﾌｧｲﾙ「%2」に保存できません: %3｡")
                                         .arg(what, QDir::toNativeSeparators(chosen),
                                              why.contains(QLatin1String("%1")) ? QDir::toNativeSeparators(why.arg(dir.path())) : why)});
        QCOMPARE(contentOf(path("data.csv")), kAgencyHeader + seasons(QDate(2022, 1, 1), 1000));
        QVERIFY(!QFileInfo::exists(path("missing")));
        QCOMPARE(QDir(path("folder")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // One question before a file is replaced, asked by the program once the
    // target has passed its check (the dialog asks none): a refused target
    // gets none, a new file none, an existing one exactly one, and いいえ
    // leaves it as it was.
    void saveAsksOnceBeforeReplacing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("written");
        QTest::newRow("over data.csv: refused, no question") << "data.csv" << true << 0 << false;
        QTest::newRow("a new file") << "new.csv" << true << 0 << true;
        QTest::newRow("an existing file, はい") << "old.csv" << true << 1 << true;
        QTest::newRow("an existing file, いいえ") << "old.csv" << false << 1 << false;
    }
    void saveAsksOnceBeforeReplacing()
    {
        QFETCH(QString, target);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(bool, written);
        showForm();
        forecast();
        const QByteArray data = contentOf(path("data.csv"));
        writeTestFile(path("old.csv"), "old\r\n");
        QStringList asked;
        const dialogs::Question previous = dialogs::setQuestionBox([&](const QString &text) {
            asked << text;
            return answer;
        });
        const auto restore = qScopeGuard([&previous] { dialogs::setQuestionBox(previous); });
        chosen = path(target);
        const QByteArray before = QFileInfo::exists(chosen) ? contentOf(chosen) : QByteArray();
        QMenu *menu = openMenu();
        QVERIFY(menu);
        entry(menu, 2)->trigger();
        QCOMPARE(asked.size(), questions);
        if (questions == 1)
            QCOMPARE(asked.first(), QStringLiteral("「%1」はすでにあります｡置き換えますか?").arg(QDir::toNativeSeparators(chosen)));
        QCOMPARE(errors.size(), target == QLatin1String("data.csv") ? 1 : 0);
        QCOMPARE(contentOf(chosen).startsWith("\xEF\xBB\xBF"), written);
        if (!written && QFileInfo::exists(chosen))
            QCOMPARE(contentOf(chosen), before);
        QCOMPARE(contentOf(path("data.csv")), data);
    }

    // A file dropped on any tab is imported by ﾃﾞｰﾀ読込's rules; the end
    // message names it; data.csv stays as it is and ﾃﾞｰﾀ読込 still reads it.
    void dropImports_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("remade"); // the window's platform window made anew first
        QTest::newRow("気温予測") << 0 << false;
        QTest::newRow("読込ﾃﾞｰﾀ") << 2 << false;
        // As the web engine's view has it made on the first ﾃﾞｰﾀ取得.
        QTest::newRow("気温予測, window made anew") << 0 << true;
    }
    void dropImports()
    {
        QFETCH(int, tab);
        QFETCH(bool, remade);
        showForm();
        if (remade) {
            const QPointer<QWindow> before = form->windowHandle();
            WindowTestAccess::remakePlatformWindow(*form);
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            QVERIFY(before.isNull() && form->windowHandle());
        }
        const QByteArray data = kAgencyHeader + seasons(QDate(2023, 1, 1), 10);
        writeTestFile(path("data.csv"), data);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("東京")));
        const QString dropped = writeTestFile(path("東京/2023年.csv"), kAgencyHeader + seasons(QDate(2023, 1, 1), 365));
        form->pc->setCurrentIndex(tab);

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(dropped)});
        const QPlatformDragQtResponse hover = drag(mime);
        QVERIFY(hover.isAccepted());
        QCOMPARE(hover.acceptedAction(), Qt::CopyAction);
        const QPlatformDropQtResponse dropResponse = drop(mime);
        QVERIFY(dropResponse.isAccepted());
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(messages.first(), QStringLiteral("365件  読込を終了しました\nﾌｧｲﾙ: %1\n期間: 2023/1/1～2023/12/31(365日)")
                                       .arg(QDir::toNativeSeparators(dropped)));
        QCOMPARE(WindowTestAccess::datano(*form), 365);
        QCOMPARE(queryRows(*dm, QStringLiteral("select count(*), min(DY), max(cast(DM as integer)) from tavo")), QStringList{"365|2023|12"});
        QCOMPARE(form->c03knL2->text(), QStringLiteral("365"));
        QCOMPARE(contentOf(path("data.csv")), data);

        messages.clear();
        form->a07rdB->click();
        QCOMPARE(messages, QStringList{QStringLiteral("10件  読込を終了しました\n期間: 2023/1/1～2023/1/10(10日)")});
    }

    // The forecast's CSV names the dropped file as its source, and refuses
    // to be written over it.
    void droppedFileIsTheForecastsSource()
    {
        showForm();
        const QString dropped = writeTestFile(path("東京.csv"), kAgencyHeader + seasons(QDate(2022, 1, 1), 1000));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(dropped)});
        drag(mime);
        drop(mime);
        QTRY_COMPARE(messages.size(), 1);
        form->a02lnb->click();
        form->a03ysB->click();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));

        chosen = path("out.csv");
        QMenu *menu = openMenu();
        QVERIFY(menu);
        entry(menu, 2)->trigger();
        // Paths as the system writes them (backslashes on Windows).
        const QString shown = QDir::toNativeSeparators(dropped);
        QVERIFY(contentOf(chosen).startsWith(QStringLiteral("\xFEFF元データ,%1,学習日,2024/08/15\r\n").arg(shown).toUtf8()));
        chosen = dropped;
        entry(menu, 2)->trigger();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().endsWith(QStringLiteral("「%1」と同じﾌｧｲﾙです(上書きするとﾃﾞｰﾀが失われます)｡").arg(shown)),
                 qPrintable(errors.first()));
        QCOMPARE(contentOf(dropped), kAgencyHeader + seasons(QDate(2022, 1, 1), 1000));
    }

    // A dropped file the import refuses gets ﾃﾞｰﾀ読込's message for it,
    // naming the dropped file, and the loaded records stay.
    void dropOfABadFile()
    {
        showForm();
        const QByteArray twice = kAgencyHeader + seasons(QDate(2023, 1, 1), 3) + seasons(QDate(2023, 1, 3), 1);
        writeTestFile(path("data.csv"), twice);
        form->a07rdB->click();
        QCOMPARE(errors.size(), 1);
        const QString byButton = errors.takeFirst();
        QVERIFY2(byButton.startsWith(QStringLiteral("ﾌｧｲﾙ「data.csv」の 9 行目と 10 行目が同じ日付(2023/1/3)です｡")),
                 qPrintable(byButton));

        writeTestFile(path("data.csv"), kAgencyHeader + seasons(QDate(2023, 1, 1), 5));
        form->a07rdB->click();
        messages.clear();
        const QString dropped = writeTestFile(path("twice.csv"), twice);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(dropped)});
        QVERIFY(drag(mime).isAccepted());
        drop(mime);
        QTRY_COMPARE(errors.size(), 1);
        QString expected = byButton;
        expected.replace(QStringLiteral("「data.csv」"), QStringLiteral("「%1」").arg(QDir::toNativeSeparators(dropped)));
        // The records loaded before stay, and the box says so.
        expected += QStringLiteral("\nそれまでに読み込んだ 5件のﾃﾞｰﾀはそのままです｡");
        QCOMPARE(errors.first(), expected);
        QVERIFY(messages.isEmpty());
        QCOMPARE(WindowTestAccess::datano(*form), 5);
        QCOMPARE(queryRows(*dm, QStringLiteral("select count(*) from tavo")), QStringList{"5"});
    }

    // Anything but one file is refused: while it hovers the pointer says no
    // and the reason shows beside it; a drop delivered all the same gives
    // the reason as an error, and nothing is imported.
    void dropRefusals_data()
    {
        QTest::addColumn<QStringList>("urls"); // names in the test's folder, or addresses
        QTest::addColumn<QString>("why");      // %1: the test's folder
        QTest::addColumn<QString>("dropped");  // the error of a drop delivered all the same; empty: why
        QTest::newRow("folder") << QStringList{"folder"} << "ﾌｫﾙﾀﾞは読み込めません｡CSV ﾌｧｲﾙをﾄﾞﾛｯﾌﾟしてください: %1/folder" << QString();
        // While they hover, what to do; dropped all the same, also what came.
        QTest::newRow("two files") << QStringList{"a.csv", "b.csv"} << "ﾌｧｲﾙは1つずつﾄﾞﾛｯﾌﾟしてください｡"
                                   << "ﾌｧｲﾙは1つずつﾄﾞﾛｯﾌﾟしてください(2個がﾄﾞﾛｯﾌﾟされました)｡";
        QTest::newRow("web address") << QStringList{"https://www.data.jma.go.jp/risk/obsdl/index.php"}
                                     << "ﾌｧｲﾙではないため読み込めません: https://www.data.jma.go.jp/risk/obsdl/index.php" << QString();
        QTest::newRow("missing file") << QStringList{"gone.csv"}
                                      << "ﾌｧｲﾙ「%1/gone.csv」を開けません: ﾌｧｲﾙまたはﾌｫﾙﾀﾞがありません" << QString();
        QTest::newRow("device") << QStringList{"/dev/null"} << "通常のﾌｧｲﾙではないため読み込めません: /dev/null" << QString();
    }
    void dropRefusals()
    {
        QFETCH(QStringList, urls);
        QFETCH(QString, why);
        QFETCH(QString, dropped);
        if (urls.first().startsWith(QLatin1String("/dev/")) && !conditions::supports(conditions::Condition::DeviceFiles))
            QSKIP("no /dev here");
        showForm();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        writeTestFile(path("a.csv"), kAgencyHeader + seasons(QDate(2023, 1, 1), 10));
        writeTestFile(path("b.csv"), kAgencyHeader + seasons(QDate(2023, 1, 1), 10));
        QList<QUrl> list;
        for (const QString &u : urls)
            list << (u.contains(QLatin1Char(':')) ? QUrl(u) : QUrl::fromLocalFile(QDir(dir.path()).absoluteFilePath(u)));
        QMimeData mime;
        mime.setUrls(list);
        // Paths as the system writes them (backslashes on Windows).
        if (why.contains(QLatin1String("%1")))
            why = QDir::toNativeSeparators(why.arg(dir.path()));

        const QPlatformDragQtResponse hover = drag(mime);
        QVERIFY(!hover.isAccepted());
        QCOMPARE(hover.acceptedAction(), Qt::IgnoreAction);
        QTRY_COMPARE(QToolTip::text(), why);
        QVERIFY(!drop(mime).isAccepted());
        QTRY_COMPARE(errors, QStringList{dropped.isEmpty() ? why : dropped});
        QVERIFY(messages.isEmpty());
        QCOMPARE(WindowTestAccess::datano(*form), 0);
        QCOMPARE(queryRows(*dm, QStringLiteral("select count(*) from tavo")), QStringList{"0"});
    }
};

QTEST_MAIN(TestExport)
#include "test_export.moc"
