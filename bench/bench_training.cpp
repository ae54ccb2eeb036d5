// The training run over a hundred years of rows against a plain C loop of
// fann_train over the same samples, encoded beforehand. Both draw their
// weights from the same seed, so they must end on the same weights; a
// difference means they did not do the same work and the figure is void.

#include "bench/BenchCommon.h"
#include "bench/plain_fann_train.h"
#include "data/CsvImport.h"
#include "data/Dm.h"
#include "forecast/Training.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kGoal = 1.10;
constexpr unsigned kSeed = 20240701;
// 3 inputs + bias to 3 hidden, 3 hidden + bias to 1 output.
constexpr int kConnections = 16;

using Weights = std::array<float, kConnections>;

struct Timed {
    double seconds;
    Weights weights;
};

Timed timeOurs(Tdm &dm)
{
    const auto start = bench::Clock::now();
    const std::vector<ObservationRow> rows = dm.readRows();
    const std::vector<Sample> samples = encodeRows(rows);
    const std::unique_ptr<TVelFann> net = createForecastNetwork(kSeed);
    trainPasses(*net, samples, static_cast<int>(rows.size()));
    const auto end = bench::Clock::now();

    if (net->GetTotalConnections() != kConnections)
        throw std::logic_error("the forecast network is not 3-3-1");
    std::array<TFann_Connection, kConnections> connections{};
    net->GetConnectionArray(connections);
    Timed t{bench::seconds(end - start), {}};
    for (int i = 0; i < kConnections; ++i)
        t.weights[i] = connections[i].weight;
    return t;
}

Timed timeBaseline(const std::vector<float> &inputs, const std::vector<float> &outputs)
{
    Timed t{0, {}};
    const auto start = bench::Clock::now();
    const int rc = plain_fann_train(inputs.data(), outputs.data(), static_cast<int>(outputs.size()),
                                    kTrainingPasses, kSeed, t.weights.data(), kConnections);
    const auto end = bench::Clock::now();
    if (rc != 0)
        throw std::runtime_error("the baseline could not create its network");
    t.seconds = bench::seconds(end - start);
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        const int runs = bench::runsArgument(argc, argv, 5);
        QTemporaryDir tmp;
        if (!tmp.isValid())
            throw std::runtime_error("no temporary directory");
        const bench::CenturyFiles files = bench::writeCenturyFiles(tmp.path().toStdString());

        Tdm dm;
        dm.createTable();
        dm.openView();
        importCsvFile(dm, QString::fromStdString(files.agencyFile.string()));

        // The baseline's samples: the same floats, laid out as plain arrays.
        const std::vector<Sample> samples = encodeRows(dm.readRows());
        std::vector<float> inputs;
        std::vector<float> outputs;
        for (const Sample &s : samples) {
            inputs.insert(inputs.end(), s.inputs.begin(), s.inputs.end());
            outputs.push_back(s.output[0]);
        }

        std::vector<double> ours;
        std::vector<double> baseline;
        for (int i = 0; i < runs; ++i) {
            const Timed o = timeOurs(dm);
            const Timed b = timeBaseline(inputs, outputs);
            if (std::memcmp(o.weights.data(), b.weights.data(), sizeof(Weights)) != 0)
                throw std::runtime_error("the two trainings ended on different weights");
            ours.push_back(o.seconds);
            baseline.push_back(b.seconds);
        }
        const double o = bench::median(ours);
        const double b = bench::median(baseline);
        bench::printRow({"Training, 100 passes x " + std::to_string(samples.size()) + " rows", bench::formatMs(o),
                         bench::formatMs(b) + " (C fann_train loop)", bench::formatRatio(o / b),
                         "<= " + bench::formatRatio(kGoal), bench::verdict(o / b, kGoal)});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_training: %s\n", e.what());
        return 1;
    }
    return 0;
}
