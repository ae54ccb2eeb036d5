#include "CsvFixtures.h"
#include "app/Dialogs.h"
#include "app/Style.h"
#include "app/Widgets.h"
#include "app/tavoU.h"
#include "browser/BrowserHost.h"
#include "data/Dm.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kHeader = kAgencyHeader;

QByteArray days(QDate from, int n)
{
    return dataLines(from, n, [](int i) { return 5 + (i * 7) % 25; });
}

bool tableExists()
{
    QSqlQuery q(dm->csq);
    q.exec(QStringLiteral("select count(*) from sqlite_master where name = 'tavo'"));
    return q.next() && q.value(0).toInt() == 1;
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString oldDir;
    std::unique_ptr<Tdm> module;
    std::unique_ptr<TtavoF> form;
    QStringList messages;
    QStringList errors;
    std::function<void(const QString &)> onMessage;

    void writeData(const QByteArray &content)
    {
        QFile f(dir.filePath(QStringLiteral("data.csv")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private slots:
    void initTestCase()
    {
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        dialogs::setMessageBox([this](const QString &t) {
            messages << t;
            if (onMessage)
                onMessage(t);
        });
        dialogs::setErrorBox([this](const QString &t) { errors << t; });
    }
    void cleanupTestCase() { QDir::setCurrent(oldDir); }

    void init()
    {
        messages.clear();
        errors.clear();
        onMessage = nullptr;
        QFile::remove(dir.filePath(QStringLiteral("data.csv")));
        form = std::make_unique<TtavoF>();
        tavoF = form.get();
        module = std::make_unique<Tdm>();
        dm = module.get();
        form->linkDataSource(*module);
        form->setTrainingSeed(7);
    }
    void cleanup()
    {
        form.reset();
        module.reset();
        dm = nullptr;
        QCOMPARE(TVelFann::instances(), 0);
    }

    void createdState()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("tavoF"));
        QCOMPARE(form->size(), QSize(904, 641));
        QCOMPARE(form->a00P->caption(), QStringLiteral("a00P"));
        QCOMPARE(form->b02nvE->text(), QStringLiteral("b02nvE"));
        QCOMPARE(form->c03knL2->text(), QStringLiteral("c03knL2"));
        QCOMPARE(form->pc->count(), 3);
        QCOMPARE(form->pc->tabText(0), QStringLiteral("気温予測"));
        QCOMPARE(form->pc->tabText(1), QStringLiteral("ﾌﾞﾗｳｻﾞ"));
        QCOMPARE(form->pc->tabText(2), QStringLiteral("読込ﾃﾞｰﾀ"));
        QCOMPARE(form->a05cht->chart()->title(), QStringLiteral("TChart"));
        QCOMPARE(form->font().pixelSize(), 23);
        QVERIFY(!tableExists());
        for (int col = 0; col < 6; ++col)
            QCOMPARE(form->cdg->model()->headerData(col, Qt::Horizontal).toString(), TGridModel::titles[col]);
        QCOMPARE(TGridModel::titles, (QStringList{"CNT", "年", "月", "日", "最高気温", "摘要"}));
    }

    void firstActivationRunsOnce()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_VERIFY(form->a00P->caption().isEmpty());
        QCOMPARE(form->b02nvE->text(), TtavoF::downloadPage);
        QVERIFY(TtavoF::downloadPage.startsWith(QStringLiteral("https://")));
        QVERIFY(TtavoF::downloadPage.endsWith(QStringLiteral("/gmd/risk/obsdl/index.php")));
        QVERIFY(tableExists());
        QVERIFY(dm->qa.isOpen());
        QCOMPARE(form->pc->currentWidget(), form->ats);
        QCOMPARE(QApplication::focusWidget(), form->a001clBB);
        QVERIFY(errors.isEmpty());

        // Later activations run no statement and leave the address alone.
        form->b02nvE->setText(QStringLiteral("typed by the user"));
        dm->execute(QStringLiteral("drop table tavo"));
        form->FormActivate();
        QCOMPARE(form->b02nvE->text(), QStringLiteral("typed by the user"));
        QVERIFY(!tableExists());
    }

    void importTrainForecast()
    {
        form->FormActivate();
        QFile::copy(QStringLiteral(TAVO_SAMPLE_DIR "/jma-daily-max-separate.csv"), dir.filePath("data.csv"));

        form->a07rdB->click();
        QCOMPARE(messages, QStringList{"5件  読込を終了しました"});
        QCOMPARE(form->c01mxL2->text(), QStringLiteral("355"));
        QCOMPARE(form->c02mnL2->text(), QStringLiteral("294"));
        QCOMPARE(form->c03knL2->text(), QStringLiteral("5"));
        QCOMPARE(form->cdg->model()->rowCount(), 5);
        QCOMPARE(form->pc->currentWidget(), form->ats); // the import does not switch tabs

        messages.clear();
        form->a02lnb->click();
        QCOMPARE(messages, QStringList{"5件 * 100回 ﾄﾚｰﾆﾝｸﾞ開始"});
        QVERIFY(form->network());
        QCOMPARE(form->a04img->picture().size(), QSize(400, 300));
        QCOMPARE(form->a04img->drawnRect(), QRect(0, 0, 268, 201));
        QCOMPARE(dm->qa.recNo(), 4); // the cursor stays on the last row
        QCOMPARE(form->cdg->currentIndex().row(), 4);

        messages.clear();
        form->a03ysB->click();
        QVERIFY(messages.isEmpty());
        QVERIFY(errors.isEmpty());
        const QDate today = QDate::currentDate();
        const auto points = form->Series1->points();
        QCOMPARE(points.size(), 366);
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(points.first().x())).date(), today);
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(points.last().x())).date(), today.addDays(365));
        for (const QPointF &p : points)
            QVERIFY(p.y() >= -20 && p.y() <= 50);
        QCOMPARE(form->a05cht->chart()->title(), forecastTitle(today, QLocale()));
        QVERIFY(form->a05cht->chart()->title().endsWith(QStringLiteral("～1年間の最高気温予想")));
        QVERIFY(!form->a05cht->chart()->legend()->isVisible());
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
        for (int i = 1; i < second.size(); ++i) {
            QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(second[i].x())).date(),
                     QDateTime::fromMSecsSinceEpoch(qint64(second[i - 1].x())).date().addDays(1));
        }
    }

    void secondTrainingReleasesTheFirstNetworkFirst()
    {
        form->FormActivate();
        writeData(kHeader + days(QDate(2024, 1, 1), 30));
        form->a07rdB->click();
        form->a02lnb->click();
        QCOMPARE(TVelFann::instances(), 1);
        int liveAtStartMessage = -1;
        onMessage = [&](const QString &) { liveAtStartMessage = TVelFann::instances(); };
        form->a02lnb->click();
        QCOMPARE(liveAtStartMessage, 1);
        QCOMPARE(TVelFann::instances(), 1);

        // A run that fails on the way stores no half-trained network.
        onMessage = nullptr;
        dm->execute(QStringLiteral("drop table tavo"));
        form->a02lnb->click();
        QCOMPARE(errors.size(), 1);
        QVERIFY(!form->network());
        QCOMPARE(TVelFann::instances(), 0);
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
        QVERIFY(!form->network());
        QVERIFY(form->a04img->picture().isNull());

        // A file without data lines is refused and changes nothing: the ten
        // records, their count and extremes, the network and its drawing
        // stay, and "学習" then trains on those ten records.
        writeData(kHeader + days(QDate(2024, 1, 1), 10));
        form->a07rdB->click();
        form->a02lnb->click();
        TVelFann *trained = form->network();
        const QImage drawing = form->a04img->picture();
        QVERIFY(trained && !drawing.isNull());
        writeData(kHeader);
        messages.clear();
        form->a07rdB->click();
        QCOMPARE(errors, QStringList{"ファイル「data.csv」にデータの行が見つかりません（全 6 行）\n"
                                     "先頭の 6 行は見出しで、日ごとの行は 7 行目からです"});
        QVERIFY(messages.isEmpty());
        QCOMPARE(form->c01mxL2->text(), QStringLiteral("297"));
        QCOMPARE(form->c02mnL2->text(), QStringLiteral("50"));
        QCOMPARE(form->c03knL2->text(), QStringLiteral("10"));
        QCOMPARE(dm->qa.rowCount(), 10);
        QCOMPARE(form->network(), trained);
        QCOMPARE(form->a04img->picture(), drawing);
        form->a02lnb->click();
        QCOMPARE(messages.value(0), QStringLiteral("10件 * 100回 ﾄﾚｰﾆﾝｸﾞ開始"));
        QVERIFY(form->network());
    }

    void forecastBeforeTrainingDoesNothing()
    {
        form->FormActivate();
        form->a03ysB->click();
        QCOMPARE(form->Series1->count(), 0);
        QCOMPARE(form->a05cht->chart()->title(), QStringLiteral("TChart"));
        QVERIFY(form->a05cht->chart()->legend()->isVisible());
        QVERIFY(messages.isEmpty() && errors.isEmpty());
    }

    void failedImportShowsAnErrorAndKeepsTheLastOne()
    {
        form->FormActivate();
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
        QCOMPARE(form->datano(), 20);
        QCOMPARE(form->cdg->model()->rowCount(), 20);
        // The window still works.
        form->a02lnb->click();
        QVERIFY(form->network());
    }

    void gridIsReadOnlyWithItsWidths()
    {
        form->FormActivate();
        const QFontMetrics metrics(form->cdg->font());
        // Sized from the first opening of the view on, not only after an import.
        QCOMPARE(form->cdg->columnWidth(5), std::max(12 * metrics.horizontalAdvance(QLatin1Char('0')) + 4,
                                                     metrics.horizontalAdvance("摘要") + 4));
        writeData(kHeader + days(QDate(2024, 1, 1), 3));
        form->a07rdB->click();
        const QModelIndex cell = form->cdg->model()->index(0, 4);
        QVERIFY(!(form->cdg->model()->flags(cell) & Qt::ItemIsEditable));
        QCOMPARE(Qt::Alignment(form->cdg->model()->data(cell, Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        const QModelIndex remark = form->cdg->model()->index(0, 5);
        QCOMPARE(Qt::Alignment(form->cdg->model()->data(remark, Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
        const QFontMetrics fm(form->cdg->font());
        const int zero = fm.horizontalAdvance(QLatin1Char('0'));
        QCOMPARE(form->cdg->columnWidth(0), std::max(5 * zero + 4, fm.horizontalAdvance("CNT") + 4));
        QCOMPARE(form->cdg->columnWidth(5), std::max(12 * zero + 4, fm.horizontalAdvance("摘要") + 4));
        QCOMPARE(form->cdg->columnWidth(4), std::max(3 * zero + 4, fm.horizontalAdvance("最高気温") + 4));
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

    void picturePlacement_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("diagram 400x300") << QSize(400, 300) << QSize(268, 201);
        QTest::newRow("small, enlarged") << QSize(40, 30) << QSize(268, 201);
        QTest::newRow("wide") << QSize(1000, 100) << QSize(377, 38);
        QTest::newRow("tall") << QSize(50, 100) << QSize(101, 201);
        QTest::newRow("square") << QSize(10, 10) << QSize(201, 201);
        QTest::newRow("empty") << QSize() << QSize();
    }
    void picturePlacement()
    {
        QFETCH(QSize, picture);
        QTEST(fitPicture(QSize(377, 201), picture), "drawn");
    }
};

QTEST_MAIN(TestWindow)
#include "test_window.moc"
