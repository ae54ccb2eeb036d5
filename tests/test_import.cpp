#include "CsvFixtures.h"
#include "data/CsvImport.h"
#include "data/Dm.h"
#include "common/TavoError.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kHeader = kAgencyHeader;

QStringList tableRows(Tdm &dm)
{
    QSqlQuery q(dm.csq);
    q.exec(QStringLiteral("select cnt, dy, dm, dd, tavoh, tyo is null from tavo order by rowid"));
    QStringList rows;
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < 6; ++i)
            f << q.value(i).toString();
        rows << f.join(QLatin1Char('|'));
    }
    return rows;
}

QByteArray goodLines(int n, int startYear = 1990)
{
    return dataLines(QDate(startYear, 1, 1), n, [](int i) { return i % 35; });
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<Tdm> dm;

    QString write(const QByteArray &content, const QString &name = QStringLiteral("data.csv"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture");
        f.write(content);
        return path;
    }

private slots:
    void init()
    {
        dm = std::make_unique<Tdm>();
        dm->createTable();
        dm->openView();
    }
    void cleanup() { dm.reset(); }

    void agencySamples_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("highest");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<QString>("first");
        QTest::newRow("combined") << "jma-daily-max-combined.csv" << 731 << -1 << -1 << "1|2024|1|1|88|1";
        QTest::newRow("separate") << "jma-daily-max-separate.csv" << 5 << 355 << 294 << "1|2024|7|1|294|1";
    }
    void agencySamples()
    {
        QFETCH(QString, file);
        const ImportSummary s = importCsvFile(*dm, QStringLiteral(TAVO_SAMPLE_DIR "/") + file);
        QTEST(int(s.count), "count");
        QFETCH(int, highest);
        QFETCH(int, lowest);
        if (highest >= 0) {
            QCOMPARE(*s.highest, highest);
            QCOMPARE(*s.lowest, lowest);
        }
        const QStringList rows = tableRows(*dm);
        QCOMPARE(rows.size(), s.count);
        QTEST(rows.first(), "first");
        QVERIFY(dm->qa.isOpen());
        QCOMPARE(dm->qa.rowCount(), s.count);
        // Numbered 1..n in file order.
        QVERIFY(rows.last().startsWith(QString::number(s.count) + QLatin1Char('|')));
    }

    void fileShapes_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("missing");
        QTest::addColumn<int>("blank");
        QTest::addColumn<QString>("last");
        QTest::newRow("empty file") << QByteArray() << 0 << 0 << 0 << QString();
        QTest::newRow("header only") << kHeader << 0 << 0 << 0 << QString();
        QTest::newRow("short header") << QByteArray("a\r\nb\r\n") << 0 << 0 << 0 << QString();
        QTest::newRow("header and blank lines") << kHeader + "\r\n\r\n" << 0 << 0 << 2 << QString();
        QTest::newRow("no last line end") << kHeader + "2024/7/1,29.4,8,1\r\n2024/7/2,31.4,8,1" << 2 << 0 << 0
                                          << "2|2024|7|2|314|1";
        QTest::newRow("LF only") << QByteArray(kHeader).replace("\r\n", "\n") + "2024/7/1,29.4,8,1\n" << 1 << 0 << 0
                                 << "1|2024|7|1|294|1";
        QTest::newRow("missing observation in the middle")
            << kHeader + "2024/7/1,29.4,8,1\r\n2024/7/2,,0,1\r\n2024/7/3,33.3,8,1\r\n" << 2 << 1 << 0
            << "2|2024|7|3|333|1";
        QTest::newRow("trailing blank line") << kHeader + "2024/7/1,29.4,8,1\r\n\r\n" << 1 << 0 << 1
                                             << "1|2024|7|1|294|1";
    }
    void fileShapes()
    {
        QFETCH(QByteArray, content);
        const ImportSummary s = importCsvFile(*dm, write(content));
        QTEST(int(s.count), "count");
        QTEST(int(s.missing), "missing");
        QTEST(int(s.blank), "blank");
        QFETCH(QString, last);
        const QStringList rows = tableRows(*dm);
        QCOMPARE(rows.size(), s.count);
        if (!last.isEmpty())
            QCOMPARE(rows.last(), last);
        QCOMPARE(s.highest.has_value(), s.count > 0);
    }

    void extremesComeFromTheRecords()
    {
        ImportSummary s = importCsvFile(*dm, write(kHeader + "2024/1/1,3.5,8\r\n2024/1/2,-1.5,8\r\n"));
        QCOMPARE(*s.highest, 35);
        QCOMPARE(*s.lowest, -15);
        s = importCsvFile(*dm, write(kHeader + "2024/8/1,35.2,8\r\n2024/8/2,30.1,8\r\n"));
        QCOMPARE(*s.highest, 352);
        QCOMPARE(*s.lowest, 301);
    }

    void secondImportReplacesTheFirst()
    {
        importCsvFile(*dm, write(kHeader + goodLines(50)));
        importCsvFile(*dm, write(kHeader + "2024/7/1,29.4,8,1\r\n2024/7/2,31.4,8,1\r\n"));
        QCOMPARE(tableRows(*dm), (QStringList{"1|2024|7|1|294|1", "2|2024|7|2|314|1"}));
        QCOMPARE(dm->qa.rowCount(), 2);
    }

    void failuresChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("bad line in the middle of 1000")
            << kHeader + goodLines(500) + "2023/2/30,9.8,8,1\r\n" + goodLines(500, 2010) << "507 行目";
        QTest::newRow("quote and SQL")
            << kHeader + goodLines(3) + "2023/1/5,9.8'); delete from tavo; --,8\r\n" << "10 行目";
        QTest::newRow("two decimals") << kHeader + "2023/1/5,12.34,8\r\n" << "12.34";
        QTest::newRow("10 MB line") << kHeader + QByteArray(10 << 20, '7') << "7 行目";
    }
    void failuresChangeNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, fragment);
        importCsvFile(*dm, write(kHeader + goodLines(20)));
        const QStringList before = tableRows(*dm);
        try {
            importCsvFile(*dm, write(content));
            QFAIL("no error");
        } catch (const TavoError &e) {
            QVERIFY2(e.message().contains(fragment), qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("data.csv")));
        }
        QCOMPARE(tableRows(*dm), before);
        QVERIFY(dm->qa.isOpen());
        QCOMPARE(dm->qa.rowCount(), 20);
    }

    void missingFileChangesNothing()
    {
        importCsvFile(*dm, write(kHeader + goodLines(3)));
        const QString path = dir.filePath(QStringLiteral("nowhere/data.csv"));
        try {
            importCsvFile(*dm, path);
            QFAIL("no error");
        } catch (const TavoError &e) {
            QVERIFY(e.message().contains(path));
            QVERIFY(e.message().contains(QStringLiteral("ファイルがありません")));
        }
        QCOMPARE(tableRows(*dm).size(), 3);
    }

    void endMessage_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("missing");
        QTest::addColumn<int>("blank");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << 365 << 0 << 0 << QStringLiteral("365件  読込を終了しました");
        QTest::newRow("none") << 0 << 0 << 0 << QStringLiteral("0件  読込を終了しました");
        QTest::newRow("missing") << 362 << 3 << 0 << QStringLiteral("362件  読込を終了しました\n欠測 3件は除外しました");
        QTest::newRow("blank") << 1 << 0 << 2 << QStringLiteral("1件  読込を終了しました\n空行 2行は除外しました");
        QTest::newRow("both") << 9 << 1 << 2 << QStringLiteral("9件  読込を終了しました\n欠測 1件・空行 2行は除外しました");
    }
    void endMessage()
    {
        QFETCH(int, count);
        QFETCH(int, missing);
        QFETCH(int, blank);
        ImportSummary s;
        s.count = count;
        s.missing = missing;
        s.blank = blank;
        QTEST(importEndMessage(s), "text");
    }

    void viewAndStore()
    {
        // Creating twice is harmless; the view orders CNT as a number.
        dm->createTable();
        importCsvFile(*dm, write(kHeader + goodLines(12)));
        dm->qa.first();
        for (int i = 0; i < 9; ++i)
            dm->qa.next();
        QCOMPARE(dm->qa.fieldAsFloat(QStringLiteral("cnt")), 10.0);
        QCOMPARE(dm->qa.fieldAsFloat(QStringLiteral("tavoh")), 99.0);
        for (int i = 0; i < 20; ++i)
            dm->qa.next();
        QCOMPARE(dm->qa.recNo(), 11);
        QCOMPARE(dm->qa.displayWidth(QStringLiteral("TYO")), 12);
        QCOMPARE(dm->qa.displayWidth(QStringLiteral("DM")), 3);
        const auto rows = dm->readRows();
        QCOMPARE(rows.size(), std::size_t(12));
        QCOMPARE(rows[0].dy, 1990.0);
        QCOMPARE(rows[11].tavoh, 111.0);
    }
};

QTEST_GUILESS_MAIN(TestImport)
#include "test_import.moc"
