#include "app/Dialogs.h"
#include "app/ForecastChart.h"
#include "app/ImageBox.h"
#include "app/ScreenPlacement.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTest>

// The window's arithmetic, which needs no window: the chart's ticks, where
// the window opens, how a box breaks its lines, the title and how a picture
// fits its box.
class TestLayout : public QObject {
    Q_OBJECT
private slots:
    // Labelled ticks for a temperature axis, worked out by hand.
    void axisTicks_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("labels");
        QTest::addColumn<QList<double>>("ticks"); // min, max, first label, interval
        QTest::newRow("before a forecast") << -20.0 << 50.0 << 8 << QList<double>{-25, 55, -20, 10};
        QTest::newRow("a year in Tokyo") << 3.2 << 31.7 << 8 << QList<double>{-2.5, 37.5, 0, 5};
        QTest::newRow("around zero") << -3.4 << 4.1 << 8 << QList<double>{-5, 7, -4, 2};
        QTest::newRow("flat") << 20.3 << 20.3 << 8 << QList<double>{19.5, 21.5, 20, 1};
        QTest::newRow("one whole degree") << 10.0 << 10.0 << 8 << QList<double>{9.5, 10.5, 10, 1};
        QTest::newRow("wide") << -40.0 << 60.0 << 8 << QList<double>{-50, 70, -40, 20};
        QTest::newRow("little room") << -20.0 << 50.0 << 4 << QList<double>{-75, 75, -50, 50};
    }
    void axisTicks()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, labels);
        const AxisTicks t = roundTicks(low, high, labels);
        QTEST((QList<double>{t.min, t.max, t.anchor, t.interval}), "ticks");
    }

    // Where the window opens, its frame 912 x 676 (a 904 x 641 client, 4 px
    // borders and a 31 px title bar), on screens given in device pixels at a
    // scale; positions in the screen's logical pixels, as Qt counts them.
    void windowPlacement_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("at");
        // 1920 x 1080 at 100 %: as designed.
        QTest::newRow("1920x1080 100%") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QPoint(190, 120);
        // At 150 % the screen is 1280 x 720: moved up to end at the bottom (device: 285, 66).
        QTest::newRow("1920x1080 150%") << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 720) << QPoint(190, 44);
        // At 200 % (960 x 540) it is taller than the screen: at the top, flush right (device: 96, 0).
        QTest::newRow("1920x1080 200%") << QRect(0, 0, 960, 540) << QRect(0, 0, 960, 540) << QPoint(48, 0);
        // A 40 px taskbar at the bottom, at 150 %: 27 px of it in logical pixels.
        QTest::newRow("taskbar 150%") << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 693) << QPoint(190, 17);
        // A 27 px top bar on 1366 x 768.
        QTest::newRow("top bar 1366x768") << QRect(0, 0, 1366, 768) << QRect(0, 27, 1366, 741) << QPoint(190, 92);
        QTest::newRow("1024x600 100%") << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 600) << QPoint(112, 0);
        // Narrower and lower than the window: the title bar at the top-left.
        QTest::newRow("800x600 100%") << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600) << QPoint(0, 0);
        QTest::newRow("3840x2160 200%") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QPoint(190, 120);
        // A primary screen right of another: the designed place on it.
        QTest::newRow("second from the left") << QRect(1920, 0, 1920, 1080) << QRect(1920, 0, 1920, 1080) << QPoint(2110, 120);
        // A top bar of 200 px pushes the window below it.
        QTest::newRow("tall top bar") << QRect(0, 0, 1920, 1080) << QRect(0, 200, 1920, 880) << QPoint(190, 200);
    }
    void windowPlacement()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QTEST(placeOnScreen(screen, available, QSize(912, 676), QPoint(190, 120)), "at");
    }

    // Lines broken as a Japanese reader expects, measured here in cells: a
    // full-width character takes two, ASCII and half-width katakana one.
    void wrapLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << "ﾃﾞｰﾀの読込をお願いします｡" << 40 << QStringList{"ﾃﾞｰﾀの読込をお願いします｡"};
        QTest::newRow("its own lines") << "一行目です｡\n\n三行目" << 40 << QStringList{"一行目です｡", "", "三行目"};
        QTest::newRow("after ､, then between phrases")
            << "学習したﾃﾞｰﾀでの誤差(RMSE)は､ﾈｯﾄﾜｰｸが 11.1℃ で､月ごとの平均気温で予測した場合の 3.0℃ より大きくなっています｡"
            << 50
            << QStringList{"学習したﾃﾞｰﾀでの誤差(RMSE)は､ﾈｯﾄﾜｰｸが 11.1℃ で､", "月ごとの平均気温で予測した場合の 3.0℃ より",
                           "大きくなっています｡"};
        QTest::newRow("not after ､ that leaves a short line")
            << "はい､ﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡" << 20
            << QStringList{"はい､ﾃﾞｰﾀを", "ﾀﾞｳﾝﾛｰﾄﾞして", "読み込んでください｡"};
        QTest::newRow("｡ never begins a line") << "ｱｲｳｴｵｶｷｸｹｺ｡ｻｼｽ" << 10 << QStringList{"ｱｲｳｴｵｶｷｸｹ", "ｺ｡ｻｼｽ"};
        QTest::newRow("a long vowel mark stays") << "ﾀﾞｳﾝﾛｰﾄﾞ" << 5 << QStringList{"ﾀﾞｳﾝ", "ﾛｰﾄﾞ"};
        QTest::newRow("「 never ends a line") << "ﾌｧｲﾙ「data.csv」を開けません" << 16
                                                 << QStringList{"ﾌｧｲﾙ", "「data.csv」を", "開けません"};
        QTest::newRow("a path at its folders") << "ﾌｫﾙﾀﾞ: /home/user/ﾀﾞｳﾝﾛｰﾄﾞ/data.csv" << 20
                                                 << QStringList{"ﾌｫﾙﾀﾞ: /home/user/", "ﾀﾞｳﾝﾛｰﾄﾞ/data.csv"};
        QTest::newRow("after the colon before a reason") << "14 行目を読み込めません: 最高気温が数値ではありません" << 40
                                                          << QStringList{"14 行目を読み込めません: ", "最高気温が数値ではありません"};
        QTest::newRow("a number stays whole") << "差のRMSE 10.75℃ です" << 12 << QStringList{"差のRMSE ", "10.75℃ です"};
        QTest::newRow("a word wider than the line") << "abcdefghijklmnopqrstuvwxyz" << 10
                                                    << QStringList{"abcdefghij", "klmnopqrst", "uvwxyz"};
    }
    void wrapLines()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        const auto cells = [](const QString &t) {
            int n = 0;
            for (QChar c : t)
                n += c.unicode() < 0x80 || (c.unicode() >= 0xff61 && c.unicode() <= 0xff9f) ? 1 : 2;
            return n;
        };
        QTEST(dialogs::wrapLines(text, width, cells), "lines");
    }

    // The program's title from the name it was started by.
    void programTitle_data()
    {
        QTest::addColumn<QString>("argv0");
        QTest::addColumn<QString>("title");
        QTest::newRow("installed") << "/usr/bin/tavo" << "tavo";
        QTest::newRow("renamed") << "./wetter" << "wetter";
        QTest::newRow("link") << "/home/u/bin/kion-yoho" << "kion-yoho";
        QTest::newRow("Windows") << "TAVO.EXE" << "TAVO";
        QTest::newRow("dot in the name") << "/opt/tavo-1.2" << "tavo-1.2";
        QTest::newRow("none") << "" << "tavo";
    }
    void programTitle()
    {
        QFETCH(QString, argv0);
        QTEST(dialogs::programTitle(argv0), "title");
        QCOMPARE(dialogs::programTitle(), QStringLiteral("test_layout"));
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

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
