#include "common/TavoError.h"
#include "net/VelFann.h"

#include <QTemporaryDir>
#include <QTest>

#include <floatfann.h>

#include <array>
#include <cmath>
#include <cstring>

using Act = TFann_activationfunc_enum;
using Alg = TFann_train_enum;

namespace {
constexpr std::array<std::uint32_t, 3> k331{3, 3, 1};
}

class TestVelFann : public QObject {
    Q_OBJECT
private slots:
    void structureOf331()
    {
        TVelFann net(k331, 1.0f);
        QCOMPARE(net.GetNumLayers(), 3u);
        std::array<std::uint32_t, 3> layers{}, bias{};
        net.GetLayerArray(layers);
        net.GetBiasArray(bias);
        QCOMPARE(layers, (std::array<std::uint32_t, 3>{3, 3, 1}));
        QCOMPARE(bias, (std::array<std::uint32_t, 3>{1, 1, 0}));
        QCOMPARE(net.GetTotalConnections(), 16u);

        std::vector<TFann_Connection> cons(16);
        net.GetConnectionArray(cons);
        for (const auto &c : cons) {
            QVERIFY(c.weight >= -0.5f && c.weight <= 0.5f);
            QVERIFY(c.to_neuron > c.from_neuron);
        }
    }

    void defaultsAfterConstruction()
    {
        TVelFann net(k331, 1.0f);
        QCOMPARE(net.LearningRate(), 0.699999988079071044921875f);
        QCOMPARE(static_cast<double>(net.LearningRate()), 0.699999988079071044921875);
        QCOMPARE(net.LearningMomentum(), 0.0f);
        QCOMPARE(net.ActivationFunctionHidden(), Act::FANN_SIGMOID);
        QCOMPARE(net.ActivationFunctionOutput(), Act::FANN_SIGMOID);
        QCOMPARE(net.TrainingAlgorithm(), Alg::FANN_TRAIN_RPROP);
        QCOMPARE(net.GetTrainingAlgorithm(), std::uint32_t(FANN_TRAIN_RPROP));
        QCOMPARE(net.GetMSE(), 0.0f);
    }

    void writerGoesToTheLibrary()
    {
        TVelFann net(k331, 1.0f);
        net.setTrainingAlgorithm(Alg::FANN_TRAIN_QUICKPROP);
        QCOMPARE(net.TrainingAlgorithm(), Alg::FANN_TRAIN_QUICKPROP);
        QCOMPARE(net.GetTrainingAlgorithm(), std::uint32_t(FANN_TRAIN_QUICKPROP));
        net.setLearningRate(0.25f);
        QCOMPARE(net.LearningRate(), 0.25f);
    }

    void refusedLayerSizes_data()
    {
        QTest::addColumn<QList<uint>>("sizes");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << QList<uint>{} << QStringLiteral("２レイヤー以上が必要です");
        QTest::newRow("one") << QList<uint>{5} << QStringLiteral("２レイヤー以上が必要です");
        // FANN 2.2 divides by zero on an empty layer: refused before the library sees it.
        QTest::newRow("empty hidden") << QList<uint>{3, 0, 1} << QStringLiteral("第2レイヤーが0です");
        QTest::newRow("empty input") << QList<uint>{0, 3} << QStringLiteral("第1レイヤーが0です");
    }
    void refusedLayerSizes()
    {
        QFETCH(QList<uint>, sizes);
        QFETCH(QString, message);
        std::vector<std::uint32_t> v(sizes.begin(), sizes.end());
        try {
            TVelFann net(v, 1.0f);
            QFAIL("no error");
        } catch (const TavoError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    void sparseOrStandardByRate_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<bool>("full");
        QTest::newRow("1.0") << 1.0f << true;
        QTest::newRow("above 1") << 2.0f << true;
        QTest::newRow("NaN") << std::nanf("") << true;
        QTest::newRow("0.5") << 0.5f << false;
    }
    void sparseOrStandardByRate()
    {
        QFETCH(float, rate);
        QFETCH(bool, full);
        const std::array<std::uint32_t, 3> sizes{10, 10, 1};
        TVelFann net(sizes, rate);
        const std::uint32_t fullCount = 11 * 10 + 11 * 1;
        if (full)
            QCOMPARE(net.GetTotalConnections(), fullCount);
        else
            QVERIFY(net.GetTotalConnections() < fullCount);
    }

    void seedRepeatsTheWeights()
    {
        TVelFann a(k331, 1.0f, 42u), b(k331, 1.0f, 42u), c(k331, 1.0f, 43u);
        std::vector<TFann_Connection> wa(16), wb(16), wc(16);
        a.GetConnectionArray(wa);
        b.GetConnectionArray(wb);
        c.GetConnectionArray(wc);
        QVERIFY(std::memcmp(wa.data(), wb.data(), 16 * sizeof(TFann_Connection)) == 0);
        QVERIFY(std::memcmp(wa.data(), wc.data(), 16 * sizeof(TFann_Connection)) != 0);
    }

    void trainAndRunCheckTheirVectors()
    {
        TVelFann net(k331, 1.0f);
        const std::array<float, 3> in{0.24f, 0.6f, 0.5f};
        const std::array<float, 1> out{0.75f};
        const std::array<float, 3> inBefore = in;
        net.Train(in, out);
        QCOMPARE(in, inBefore);
        QVERIFY(net.GetMSE() > 0.0f);

        QVERIFY_THROWS_EXCEPTION(TavoRangeError, net.Train(std::span<const float>(), out));
        QVERIFY_THROWS_EXCEPTION(TavoRangeError, net.Train(in, std::span<const float>()));
        QVERIFY_THROWS_EXCEPTION(TavoRangeError, net.Run(std::span<const float>(), std::span<float>()));
        // Too few inputs would make FANN read past the caller's array.
        QVERIFY_THROWS_EXCEPTION(TavoRangeError, net.Run(std::span<const float>(in).first(2), std::span<float>()));
    }

    void runCopiesNoMoreThanTheOutputs()
    {
        TVelFann net(k331, 1.0f);
        const std::array<float, 3> in{0.1f, 0.2f, 0.3f};
        std::array<float, 3> out{-7.0f, -7.0f, -7.0f};
        net.Run(in, out);
        QVERIFY(out[0] > 0.0f && out[0] < 1.0f);
        QCOMPARE(out[1], -7.0f);
        QCOMPARE(out[2], -7.0f);
        net.Run(in, std::span<float>()); // runs, copies nothing
    }

    void saveLoadAndTheZeroStateOfALoadedObject()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("net.fann"));
        TVelFann original(k331, 1.0f);
        original.setLearningRate(0.3f);
        original.SaveToFile(file);

        TVelFann loaded(file);
        QCOMPARE(loaded.LearningRate(), 0.0f);
        QCOMPARE(loaded.LearningMomentum(), 0.0f);
        QCOMPARE(loaded.ConnectionRate(), 0.0f);
        QCOMPARE(loaded.TrainingAlgorithm(), Alg::FANN_TRAIN_INCREMENTAL);
        QCOMPARE(loaded.ActivationFunctionHidden(), Act::FANN_LINEAR);
        QCOMPARE(loaded.GetTrainingAlgorithm(), std::uint32_t(FANN_TRAIN_RPROP));

        const std::array<float, 3> in{0.3f, 0.2f, 0.1f};
        std::array<float, 1> a{}, b{};
        original.Run(in, a);
        loaded.Run(in, b);
        QCOMPARE(a[0], b[0]);
    }

    void unreadableNetworkFileNamesTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("not a network") << QByteArray("hello\nworld\n") << true;
    }
    void unreadableNetworkFileNamesTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bad.net"));
        if (exists) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        try {
            TVelFann net(file);
            QFAIL("no error");
        } catch (const TavoError &e) {
            QVERIFY2(e.message().contains(file), qPrintable(e.message()));
        }

        // A failed reload leaves no network, and the object refuses to use it.
        TVelFann net(k331, 1.0f);
        QVERIFY_THROWS_EXCEPTION(TavoError, net.LoadFromFile(file));
        QVERIFY_THROWS_EXCEPTION(TavoError, net.GetNumLayers());
    }
};

QTEST_GUILESS_MAIN(TestVelFann)
#include "test_velfann.moc"
