/*
 * Exercises TVelFann, a wrapper around a FANN float network, by comparing what the wrapper reports
 * and caches with what FANN itself holds, which is read back through VelFannTestAccess::network
 * and FANN's own getters. Each test slot builds its own networks, so no network passes between
 * slots. The only state shared across slots is the reports vector filled by the training callback
 * and, in counting builds, the created-network counter. When TAVO_COUNT_FANN_NETWORKS is defined,
 * initTestCase installs foreignSettings before any network exists, so every later network starts
 * with settings the wrapper has to overwrite. The helpers weightsOf, setWeights, writeTestFile and
 * liveNetworks come from the included test headers.
 */
#include "LiveNetworks.h"
#include "NetworkWeights.h"
#include "TestFiles.h"
#include "VelFannTestAccess.h"
#include "common/TavoError.h"
#include "net/VelFann.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <floatfann.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using Act = TFann_activationfunc_enum;
using Alg = TFann_train_enum;

namespace {
// The 3-3-1 shape used by most tests. The input and hidden layers each carry a bias neuron, so it
// has 4 x 3 + 4 x 1 = 16 connections.
constexpr std::array<std::uint32_t, 3> k331{3, 3, 1};

#ifdef TAVO_COUNT_FANN_NETWORKS
// FANN's own defaults for the learning rate (0.7), the momentum (0), the
// steepness (0.5) and the algorithm (RPROP) are the network's settings, so a
// setting that is never handed over would go unnoticed. The test counts
// FANN's networks at the library's create functions: every network the
// object creates starts with other settings and with weights far outside
// -0.5..0.5, and must end with its own. Elsewhere the same checks run
// against FANN's defaults.
int createdNetworks = 0;

// Each value set here differs from what the wrapper is expected to leave behind, so a later check
// passes only if the wrapper overwrites it.
void foreignSettings(fann *ann)
{
    ++createdNetworks;
    fann_set_learning_rate(ann, 0.123f);
    fann_set_learning_momentum(ann, 0.9f);
    fann_set_activation_steepness_hidden(ann, 0.9f);
    fann_set_activation_steepness_output(ann, 0.8f);
    fann_set_activation_function_hidden(ann, FANN_GAUSSIAN);
    fann_set_activation_function_output(ann, FANN_LINEAR);
    fann_set_training_algorithm(ann, FANN_TRAIN_QUICKPROP);
    fann_randomize_weights(ann, 5.0f, 6.0f);
}
#endif

// What FANN itself holds for a network, read back through its own getters.
// Layer 1 is the hidden layer (3 neurons), layer 2 the output.
struct LibrarySettings {
    float learningRate;
    float momentum;
    std::array<float, 4> steepness; // hidden 0..2, output
    std::array<int, 4> activation;  // hidden 0..2, output
    int algorithm;
};

// Indexes 0..2 read the first three neurons of layer 1 and index 3 the first neuron of layer 2, so
// this fits networks with at least three hidden neurons, such as k331.
LibrarySettings librarySettings(TVelFann &net)
{
    fann *ann = VelFannTestAccess::network(net);
    LibrarySettings s{};
    s.learningRate = fann_get_learning_rate(ann);
    s.momentum = fann_get_learning_momentum(ann);
    for (int j = 0; j < 4; ++j) {
        const int layer = j < 3 ? 1 : 2;
        const int neuron = j < 3 ? j : 0;
        s.steepness[j] = fann_get_activation_steepness(ann, layer, neuron);
        s.activation[j] = fann_get_activation_function(ann, layer, neuron);
    }
    s.algorithm = fann_get_training_algorithm(ann);
    return s;
}

// What FANN hands to the training callback of fann_train_on_file.
struct Report {
    unsigned maxEpochs;
    unsigned epochsBetweenReports;
    float desiredError;
    unsigned epoch;
};
// Filled by recordReport. It lives across test slots, so a test clears it before installing the
// callback.
std::vector<Report> reports;

int FANN_API recordReport(fann *, fann_train_data *, unsigned maxEpochs, unsigned epochsBetweenReports,
                          float desiredError, unsigned epoch)
{
    reports.push_back({maxEpochs, epochsBetweenReports, desiredError, epoch});
    // Returning 0 lets FANN keep training up to its epoch limit.
    return 0;
}

// Four samples in FANN's training-data format for a 3-input, 1-output network.
const QByteArray kTrainingFile = "4 3 1\n"
                                 "0.24 0.636 0.467\n0.75\n"
                                 "0.01 0 0\n0.2\n"
                                 "0.5 1 1\n0.4\n"
                                 "0.9 0.3 0.1\n0.6\n";

} // namespace

class TestVelFann : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
#ifdef TAVO_COUNT_FANN_NETWORKS
        // From here on, every FANN network a test creates passes through foreignSettings.
        onNetworkCreated = foreignSettings;
#endif
    }

    void structureOf331()
    {
        TVelFann net(k331, 1.0f);
        QCOMPARE(net.GetNumLayers(), 3u);
        std::array<std::uint32_t, 3> layers{}, bias{};
        // The layer array counts neurons without bias neurons, which the bias array lists per
        // layer: one for each layer except the output.
        net.GetLayerArray(layers);
        net.GetBiasArray(bias);
        QCOMPARE(layers, (std::array<std::uint32_t, 3>{3, 3, 1}));
        QCOMPARE(bias, (std::array<std::uint32_t, 3>{1, 1, 0}));
        QCOMPARE(net.GetTotalConnections(), 16u);

        std::vector<TFann_Connection> cons(16);
        // The vector is sized to the 16 connections of k331 before it is filled.
        net.GetConnectionArray(cons);
        // FANN numbers neurons layer by layer, so in a feed-forward network every connection runs
        // to a higher-numbered neuron.
        for (const auto &c : cons)
            QVERIFY(c.to_neuron > c.from_neuron);
    }

    void weightsSpreadOverMinusHalfToHalf()
    {
        // 31 x 30 + 31 = 961 weights: enough to reach near both ends.
        const std::array<std::uint32_t, 3> sizes{30, 30, 1};
        TVelFann net(sizes, 1.0f, 7u);
        const std::vector<float> w = weightsOf(net);
        QCOMPARE(w.size(), std::size_t(961));
        const auto [lo, hi] = std::minmax_element(w.begin(), w.end());
        // The lowest weight must lie within 0.05 of -0.5 and the highest within 0.05 of 0.5, which
        // shows the range is not narrower than -0.5..0.5.
        QVERIFY2(*lo >= -0.5f && *lo < -0.45f, qPrintable(QString::number(*lo)));
        QVERIFY2(*hi <= 0.5f && *hi > 0.45f, qPrintable(QString::number(*hi)));
    }

    void librarySettingsAfterConstruction()
    {
#ifdef TAVO_COUNT_FANN_NETWORKS
        const int before = createdNetworks;
#endif
        TVelFann net(k331, 1.0f);
#ifdef TAVO_COUNT_FANN_NETWORKS
        QCOMPARE(createdNetworks, before + 1); // FANN did start it with other settings
#endif
        const LibrarySettings s = librarySettings(net);
        // 0.7f widened to double, which is FANN's default learning rate as a float.
        QCOMPARE(static_cast<double>(s.learningRate), 0.699999988079071044921875);
        QCOMPARE(s.momentum, 0.0f);
        QCOMPARE(s.steepness, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
        QCOMPARE(s.activation, (std::array<int, 4>{FANN_SIGMOID, FANN_SIGMOID, FANN_SIGMOID, FANN_SIGMOID}));
        QCOMPARE(s.algorithm, int(FANN_TRAIN_RPROP));
        QCOMPARE(net.GetTrainingAlgorithm(), std::uint32_t(FANN_TRAIN_RPROP));
        // No training has run yet, so FANN's mean squared error still reads zero.
        QCOMPARE(net.GetMSE(), 0.0f);
        for (const float w : weightsOf(net))
            QVERIFY2(w >= -0.5f && w <= 0.5f, qPrintable(QString::number(w)));
    }

    void cachedPropertiesAfterConstruction()
    {
        TVelFann net(k331, 1.0f);
        // These are the wrapper's own accessors rather than FANN's getters; they must agree with
        // the library values checked in the previous test.
        QCOMPARE(static_cast<double>(net.LearningRate()), 0.699999988079071044921875);
        QCOMPARE(net.LearningMomentum(), 0.0f);
        QCOMPARE(net.ActivationFunctionHidden(), Act::FANN_SIGMOID);
        QCOMPARE(net.ActivationFunctionOutput(), Act::FANN_SIGMOID);
        QCOMPARE(net.TrainingAlgorithm(), Alg::FANN_TRAIN_RPROP);
        QCOMPARE(net.ConnectionRate(), 1.0f);
    }

    // Each writer stores its value and hands it to FANN; the others stay.
    void writersReachTheLibrary_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<float>("rate");
        QTest::addColumn<float>("momentum");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("algorithm");
        // FANN's default rate. Each row leaves all columns at the construction defaults (0.7,
        // momentum 0, sigmoid, RPROP) except the one its writer changes.
        const float r = 0.7f;
        QTest::newRow("LearningRate") << "rate" << 0.25f << 0.0f << int(FANN_SIGMOID) << int(FANN_SIGMOID)
                                      << int(FANN_TRAIN_RPROP);
        QTest::newRow("LearningMomentum") << "momentum" << r << 0.9f << int(FANN_SIGMOID) << int(FANN_SIGMOID)
                                          << int(FANN_TRAIN_RPROP);
        QTest::newRow("ActivationFunctionHidden") << "hidden" << r << 0.0f << int(FANN_GAUSSIAN) << int(FANN_SIGMOID)
                                                  << int(FANN_TRAIN_RPROP);
        QTest::newRow("ActivationFunctionOutput") << "output" << r << 0.0f << int(FANN_SIGMOID) << int(FANN_LINEAR)
                                                  << int(FANN_TRAIN_RPROP);
        QTest::newRow("TrainingAlgorithm") << "algorithm" << r << 0.0f << int(FANN_SIGMOID) << int(FANN_SIGMOID)
                                           << int(FANN_TRAIN_QUICKPROP);
    }
    void writersReachTheLibrary()
    {
        QFETCH(QString, writer);
        QFETCH(float, rate);
        QFETCH(float, momentum);
        QFETCH(int, hidden);
        QFETCH(int, output);
        QFETCH(int, algorithm);
        TVelFann net(k331, 1.0f);
        // Only the named writer is called, so the other columns state defaults that must survive
        // unchanged.
        if (writer == QLatin1String("rate"))
            net.setLearningRate(rate);
        else if (writer == QLatin1String("momentum"))
            net.setLearningMomentum(momentum);
        else if (writer == QLatin1String("hidden"))
            net.setActivationFunctionHidden(static_cast<Act>(hidden));
        else if (writer == QLatin1String("output"))
            net.setActivationFunctionOutput(static_cast<Act>(output));
        else
            net.setTrainingAlgorithm(static_cast<Alg>(algorithm));

        const LibrarySettings s = librarySettings(net);
        QCOMPARE(s.learningRate, rate);
        QCOMPARE(s.momentum, momentum);
        // The hidden writer must reach all three hidden neurons, and the output writer only the
        // output neuron.
        QCOMPARE(s.activation, (std::array<int, 4>{hidden, hidden, hidden, output}));
        QCOMPARE(s.algorithm, algorithm);
        // GetTrainingAlgorithm must follow FANN's value, not just the wrapper's cached one.
        QCOMPARE(net.GetTrainingAlgorithm(), std::uint32_t(algorithm));

        QCOMPARE(net.LearningRate(), rate);
        QCOMPARE(net.LearningMomentum(), momentum);
        QCOMPARE(int(net.ActivationFunctionHidden()), hidden);
        QCOMPARE(int(net.ActivationFunctionOutput()), output);
        QCOMPARE(int(net.TrainingAlgorithm()), algorithm);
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
        // The data arrives as a QList and is copied into the std::vector form that the constructor
        // takes.
        std::vector<std::uint32_t> v(sizes.begin(), sizes.end());
#ifdef TAVO_COUNT_FANN_NETWORKS
        const int networks = liveNetworks();
#endif
        try {
            TVelFann net(v, 1.0f);
            QFAIL("no error");
        } catch (const TavoError &e) {
            // Only a fragment of the message is checked, so the message may carry more text around
            // it.
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
#ifdef TAVO_COUNT_FANN_NETWORKS
        QCOMPARE(liveNetworks(), networks); // a refused network is not left behind
#endif
    }

    void sparseOrStandardByRate_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<bool>("full");
        QTest::newRow("1.0") << 1.0f << true;
        // A rate above 1, and NaN as well, must still give a fully connected network whose rate
        // reaches FANN as 1.0.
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
        // 10 inputs plus bias feed 10 hidden neurons, and 10 hidden plus bias feed 1 output: 110 +
        // 11 = 121 connections.
        const std::uint32_t fullCount = 11 * 10 + 11 * 1;
        QCOMPARE(fann_get_connection_rate(VelFannTestAccess::network(net)), full ? 1.0f : 0.5f);
        if (full)
            QCOMPARE(net.GetTotalConnections(), fullCount);
        else
            QVERIFY(net.GetTotalConnections() < fullCount);
    }

    void seedRepeatsTheWeights()
    {
        // The same seed must give identical weights and a different seed different ones, with
        // everything else in construction held equal.
        TVelFann a(k331, 1.0f, 42u), b(k331, 1.0f, 42u), c(k331, 1.0f, 43u);
        QCOMPARE(weightsOf(a), weightsOf(b));
        QVERIFY(weightsOf(a) != weightsOf(c));
    }

    void trainAndRunCheckTheirVectors()
    {
        TVelFann net(k331, 1.0f);
        const std::array<float, 3> in{0.24f, 0.6f, 0.5f};
        const std::array<float, 1> out{0.75f};
        // This copy shows afterwards that Train leaves the caller's input untouched.
        const std::array<float, 3> inBefore = in;
        const std::vector<float> w0 = weightsOf(net);
        net.Train(in, out);
        QCOMPARE(in, inBefore);
        QVERIFY(weightsOf(net) != w0);
        // After one sample on an untrained network, FANN's error is above zero.
        QVERIFY(net.GetMSE() > 0.0f);

        // An empty input or an empty output is refused with a range error.
        QVERIFY_THROWS_EXCEPTION(TavoRangeError, net.Train(std::span<const float>(), out));
        QVERIFY_THROWS_EXCEPTION(TavoRangeError, net.Train(in, std::span<const float>()));
        QVERIFY_THROWS_EXCEPTION(TavoRangeError, net.Run(std::span<const float>(), std::span<float>()));
        // Too few inputs would make FANN read past the caller's array.
        QVERIFY_THROWS_EXCEPTION(TavoRangeError, net.Run(std::span<const float>(in).first(2), std::span<float>()));
    }

    void runGivesTheNetworksOutputAndNoMore()
    {
        // Every weight 0 but the output's bias, ln 3: with steepness 0.5 the
        // sigmoid gives 1 / (1 + e^-ln3) = 0.75 whatever the inputs.
        TVelFann net(k331, 1.0f);
        std::vector<TFann_Connection> c(16);
        net.GetConnectionArray(c);
        for (auto &x : c)
            x.weight = x.from_neuron == 7 ? std::log(3.0f) : 0.0f;
        // Writes the edited weights back into the network.
        setWeights(net, c);

        const std::array<float, 3> in{0.1f, 0.2f, 0.3f};
        // -7 marks slots that Run must not touch; only the network's single output may be copied.
        std::array<float, 3> out{-7.0f, -7.0f, -7.0f};
        net.Run(in, out);
        // Exact comparison: with every other weight 0, the output depends on the bias weight
        // alone.
        QCOMPARE(out[0], 0.75f);
        QCOMPARE(out[1], -7.0f);
        QCOMPARE(out[2], -7.0f);
        net.Run(in, std::span<float>()); // runs, copies nothing
    }

    void saveLoadAndTheZeroStateOfALoadedObject()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("net.fann"));
        TVelFann original(k331, 1.0f);
        // A rate other than FANN's default, so the value restored from the file can be told apart
        // from it.
        original.setLearningRate(0.3f);
        original.SaveToFile(file);

        TVelFann loaded(file);
        // An object loaded from a file leaves its cached properties at zero: the rates read 0, and
        // the enum accessors read FANN_TRAIN_INCREMENTAL and FANN_LINEAR.
        QCOMPARE(loaded.LearningRate(), 0.0f);
        QCOMPARE(loaded.LearningMomentum(), 0.0f);
        QCOMPARE(loaded.ConnectionRate(), 0.0f);
        QCOMPARE(loaded.TrainingAlgorithm(), Alg::FANN_TRAIN_INCREMENTAL);
        QCOMPARE(loaded.ActivationFunctionHidden(), Act::FANN_LINEAR);
        QCOMPARE(loaded.ActivationFunctionOutput(), Act::FANN_LINEAR);
        // Unlike the cached TrainingAlgorithm, this reads FANN's algorithm as restored from the
        // file.
        QCOMPARE(loaded.GetTrainingAlgorithm(), std::uint32_t(FANN_TRAIN_RPROP));
        // The network itself runs with what the file holds.
        QCOMPARE(fann_get_learning_rate(VelFannTestAccess::network(loaded)), 0.3f);
        // The file carries the weights over unchanged.
        QCOMPARE(weightsOf(loaded), weightsOf(original));

        const std::array<float, 3> in{0.3f, 0.2f, 0.1f};
        std::array<float, 1> a{}, b{};
        original.Run(in, a);
        loaded.Run(in, b);
        // The same weights and settings must give the same output.
        QCOMPARE(a[0], b[0]);
    }

    void unreadableNetworkFileNamesTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        // No file is written for this row, so the path names nothing.
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("not a network") << QByteArray("hello\nworld\n") << true;
    }
    void unreadableNetworkFileNamesTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bad.net"));
        if (exists)
            writeTestFile(dir.filePath(QStringLiteral("bad.net")), content);
        try {
            TVelFann net(file);
            QFAIL("no error");
        } catch (const TavoError &e) {
            // Either failure must name the path in its message.
            QVERIFY2(e.message().contains(file), qPrintable(e.message()));
        }

        // A failed reload leaves no network, and the object refuses to use it.
        TVelFann net(k331, 1.0f);
        // The reload is tried on an object that already holds a working network.
        QVERIFY_THROWS_EXCEPTION(TavoError, net.LoadFromFile(file));
        QVERIFY_THROWS_EXCEPTION(TavoError, net.GetNumLayers());
    }

    void trainOnFileTrainsWithFannsReports()
    {
        QTemporaryDir dir;
        const QString file = writeTestFile(dir.filePath(QStringLiteral("four.data")), kTrainingFile);
        TVelFann net(k331, 1.0f, 5u);
        const std::vector<float> w0 = weightsOf(net);
        reports.clear();
        // Installed straight on the FANN network, past the wrapper, to capture the arguments
        // TrainOnFile hands to FANN.
        fann_set_callback(VelFannTestAccess::network(net), recordReport);

        // 7 epochs with a desired error of 1e-4, which four samples are not expected to reach in 7
        // epochs, so training runs through epoch 7.
        net.TrainOnFile(file, 7, 1e-4f);

        QVERIFY(weightsOf(net) != w0);
        QVERIFY(net.GetMSE() > 0.0f);
        // FANN reports on the first and the last epoch, and every 1000th.
        QCOMPARE(reports.size(), std::size_t(2));
        for (const Report &r : reports) {
            QCOMPARE(r.maxEpochs, 7u);
            // TrainOnFile takes no report interval, yet FANN must receive 1000.
            QCOMPARE(r.epochsBetweenReports, 1000u);
            // Exact float equality: the desired error must reach FANN unchanged.
            QVERIFY(r.desiredError == 1e-4f);
        }
        QCOMPARE(reports.front().epoch, 1u);
        QCOMPARE(reports.back().epoch, 7u);
    }

    void trainOnFileFailsNamingTheFile_data()
    {
        QTest::addColumn<QString>("kind"); // what stands under the name
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QString unreadable = QStringLiteral("を読み込めません");
        // A missing file expects its own message fragment, while the other unreadable cases share
        // one.
        QTest::newRow("missing") << "nothing" << QByteArray() << QStringLiteral("がありません");
        QTest::newRow("a folder") << "folder" << QByteArray() << unreadable;
        QTest::newRow("garbage") << "file" << QByteArray("hello\nworld\n") << unreadable;
        QTest::newRow("empty") << "file" << QByteArray() << unreadable;
        QTest::newRow("garbage after the header") << "file" << QByteArray("2 3 1\n0.1 x 0.3\n0.5\n") << unreadable;
        QTest::newRow("fewer samples than the header says")
            << "file" << QByteArray("3 3 1\n0.1 0.2 0.3\n0.5\n0.4 0.5 0.6\n0.7\n") << unreadable;
        // FANN sizes its arrays from the header with 32-bit products: 3 x
        // 1431655766 wraps around to 2, and the first sample would overflow them.
        QTest::newRow("header beyond the file") << "file" << QByteArray("1431655766 3 1\n0.1 0.2 0.3\n0.5\n")
                                                << unreadable;
        // The file's shape must be compared with the network's, and the message must give both
        // counts.
        QTest::newRow("two inputs") << "file" << QByteArray("1 2 1\n0.1 0.2\n0.5\n")
                                    << QStringLiteral("入力 2 個・出力 1 個ですが､ﾈｯﾄﾜｰｸは入力 3 個・出力 1 個です");
        QTest::newRow("two outputs") << "file" << QByteArray("1 3 2\n0.1 0.2 0.3\n0.5 0.6\n")
                                     << QStringLiteral("入力 3 個・出力 2 個ですが､ﾈｯﾄﾜｰｸは入力 3 個・出力 1 個です");
    }
    void trainOnFileFailsNamingTheFile()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bad.data"));
        // File rows write the content, the folder row creates a directory under the name, and the
        // missing row leaves the name free.
        if (kind == QLatin1String("file"))
            writeTestFile(dir.filePath(QStringLiteral("bad.data")), content);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bad.data")));
        TVelFann net(k331, 1.0f);
        const std::vector<float> w0 = weightsOf(net);
        try {
            // 10 epochs with a desired error of 0. Every row must throw before any training
            // happens.
            net.TrainOnFile(file, 10, 0.0f);
            QFAIL("no error");
        } catch (const TavoError &e) {
            // The path must appear inside the corner brackets the message puts around it.
            QVERIFY2(e.message().contains(QStringLiteral("「%1」").arg(file)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        // Unchanged weights show that a refused file trained nothing, not even partly.
        QCOMPARE(weightsOf(net), w0);
    }
};

// Runs the slots without a GUI application object. The moc include supplies the Q_OBJECT code for
// a class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestVelFann)
#include "test_velfann.moc"
