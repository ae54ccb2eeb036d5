#include "NetworkWeights.h"
#include "common/TavoError.h"
#include "net/NeuronBmp.h"
#include "net/VelFann.h"

#include <QTest>

#include <array>

namespace {

constexpr std::array<std::uint32_t, 3> k331{3, 3, 1};
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kOrange = qRgb(255, 153, 0);

// Gives every connection the same weight, and the last one its own.
void setWeights(TVelFann &net, float all, float last)
{
    auto c = connectionsOf(net);
    for (auto &x : c)
        x.weight = all;
    c.back().weight = last;
    setWeights(net, c);
}

// Pen width of a vertical-ish line crossing the row y, measured at its centre x.
int widthAt(const QImage &img, int x, int y, QRgb colour)
{
    int w = 0;
    for (int dx = -8; dx <= 8; ++dx) {
        if (img.pixel(x + dx, y) == colour)
            ++w;
    }
    return w;
}

// A one-pixel line passes through (x, y), give or take the rasteriser's pixel.
bool redNear(const QImage &img, int x, int y)
{
    return img.pixel(x - 1, y) == kRed || img.pixel(x, y) == kRed || img.pixel(x + 1, y) == kRed;
}

} // namespace

class TestNeuronBmp : public QObject {
    Q_OBJECT
private slots:
    void gridOf331()
    {
        TVelFann net(k331, 1.0f);
        setWeights(net, 0.3f, 0.3f);
        QImage bmp;
        net.CreateNeuronBmp(bmp);
        QCOMPARE(bmp.size(), QSize(400, 300));

        for (int row = 0; row < 2; ++row) {
            const int y = 100 * row + 50;
            QCOMPARE(bmp.pixel(50, y), kBlue);
            QCOMPARE(bmp.pixel(150, y), kBlue);
            QCOMPARE(bmp.pixel(250, y), kBlue);
            QCOMPARE(bmp.pixel(350, y), kOrange);
        }
        QCOMPARE(bmp.pixel(50, 250), kBlue);
        QCOMPARE(bmp.pixel(150, 250), kWhite); // no cell there
        QCOMPARE(bmp.pixel(350, 250), kWhite);
        // 16 red lines (weights below 1), each crossing the point a quarter of
        // the way from its source centre: 12 from the four cells of row 0 to
        // the three blue cells of row 1, 4 from the four cells of row 1 to the
        // output. Only these lines cross y = 75 and y = 175.
        const std::array<int, 12> row0{50, 75, 100, 125, 150, 175, 200, 225, 250, 275, 300, 325};
        for (const int x : row0)
            QVERIFY2(redNear(bmp, x, 75), qPrintable(QStringLiteral("no line at (%1, 75)").arg(x)));
        for (const int x : {50, 125, 200, 275})
            QVERIFY2(redNear(bmp, x, 175), qPrintable(QStringLiteral("no line at (%1, 175)").arg(x)));
        // No line ends at the hidden bias: the cell above it stays white between circles.
        QCOMPARE(bmp.pixel(350, 120), kWhite);
        QCOMPARE(bmp.pixel(350, 75), kWhite);
    }

    void weightToColourAndWidth_data()
    {
        QTest::addColumn<float>("weight");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<int>("width");
        QTest::newRow("2.7") << 2.7f << kBlack << 2;
        QTest::newRow("1.0") << 1.0f << kBlack << 1;
        QTest::newRow("0.99") << 0.99f << kRed << 1;
        QTest::newRow("0") << 0.0f << kRed << 1;
        QTest::newRow("-0.4") << -0.4f << kRed << 1;
        QTest::newRow("-1.0") << -1.0f << kRed << 1;
        QTest::newRow("-3.6") << -3.6f << kRed << 3;
    }
    void weightToColourAndWidth()
    {
        QFETCH(float, weight);
        QFETCH(QRgb, colour);
        QFETCH(int, width);
        TVelFann net(k331, 1.0f);
        setWeights(net, weight, weight);
        QImage bmp;
        net.CreateNeuronBmp(bmp);
        // The vertical line from input 0 (50,50) to hidden 0 (50,150), half way.
        QCOMPARE(bmp.pixel(50, 100), colour);
        QCOMPARE(widthAt(bmp, 50, 100, colour), width);
    }

    void outlinesKeepTheLastConnectionsPen_data()
    {
        QTest::addColumn<float>("last");
        QTest::addColumn<bool>("thick");
        // A 5-pixel pen reaches past the 12-pixel radius; a thin one does not.
        QTest::newRow("-5.6 last") << -5.6f << true;
        QTest::newRow("0.5 last") << 0.5f << false;
    }
    void outlinesKeepTheLastConnectionsPen()
    {
        QFETCH(float, last);
        QFETCH(bool, thick);
        TVelFann net(k331, 1.0f);
        setWeights(net, 0.2f, last);
        QImage bmp;
        net.CreateNeuronBmp(bmp);
        // Below the output neuron no line passes: only a wide outline reaches 13 px.
        QCOMPARE(bmp.pixel(50, 250 + 13), thick ? kBlue : kWhite);
        QCOMPARE(bmp.pixel(350, 50 + 13), thick ? kOrange : kWhite);
    }

    void repaintsABitmapOfAnotherSize()
    {
        TVelFann net(k331, 1.0f);
        QImage bmp(900, 50, QImage::Format_ARGB32);
        bmp.fill(Qt::green);
        net.CreateNeuronBmp(bmp);
        QCOMPARE(bmp.size(), QSize(400, 300));
        for (int y = 0; y < bmp.height(); ++y) {
            for (int x = 0; x < bmp.width(); ++x)
                QVERIFY(qGreen(bmp.pixel(x, y)) != 255 || qRed(bmp.pixel(x, y)) != 0 || qBlue(bmp.pixel(x, y)) != 0);
        }
        QCOMPARE(bmp.pixel(399, 299), kWhite);
    }

    void sparseNetworkKeepsTheGrid()
    {
        const std::array<std::uint32_t, 3> sizes{3, 3, 1};
        TVelFann net(sizes, 0.5f);
        QVERIFY(net.GetTotalConnections() < 16);
        QImage bmp;
        net.CreateNeuronBmp(bmp);
        QCOMPARE(bmp.size(), QSize(400, 300));
    }

    void weightBeyondIntegersFailsButKeepsWhatWasDrawn()
    {
        TVelFann net(k331, 1.0f);
        setWeights(net, 0.1f, 3e10f);
        QImage bmp;
        QVERIFY_THROWS_EXCEPTION(TavoRangeError, net.CreateNeuronBmp(bmp));
        QCOMPARE(bmp.size(), QSize(400, 300));
        QCOMPARE(bmp.pixel(50, 100), kRed); // lines before the bad one were drawn
    }

    void neuronNumbering()
    {
        const std::array<std::uint32_t, 3> layers{2, 1, 1}, bias{1, 1, 0};
        const auto n = neuronGrid(layers, bias);
        QCOMPARE(n.size(), std::size_t(6));
        QVERIFY(n[2].x == 2 && n[2].y == 0 && n[2].isBias);
        QVERIFY(n[3].x == 0 && n[3].y == 1 && !n[3].isBias);
        QVERIFY(n[4].x == 1 && n[4].y == 1 && n[4].isBias);
        QVERIFY(n[5].x == 0 && n[5].y == 2 && !n[5].isBias);
    }
};

QTEST_GUILESS_MAIN(TestNeuronBmp)
#include "test_neuronbmp.moc"
