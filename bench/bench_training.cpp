// The training run over a hundred years of rows against a plain C loop of
// fann_train over the same samples, encoded beforehand. Both draw their
// weights from the same seed, so they must end on the same weights; a
// difference means they did not do the same work and the figure is void.
// Then the check that follows every training run (one Run per row) against
// the training run itself.

#include "bench/BenchCommon.h"
#include "bench/plain_fann_train.h"
#include "data/CsvImport.h"
#include "data/Dm.h"
#include "forecast/Training.h"
#include "forecast/TrainingCheck.h"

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
// The check may add at most 2 % to a training run.
constexpr double kCheckGoal = 0.02;
constexpr unsigned kSeed = 20240701;
// 3 inputs + bias to 3 hidden, 3 hidden + bias to 1 output.
constexpr int kConnections = 16;

using Weights = std::array<float, kConnections>;

Weights weightsOf(TVelFann &net)
{
    if (net.GetTotalConnections() != kConnections)
        throw std::logic_error("the forecast network is not 3-3-1");
    std::array<TFann_Connection, kConnections> connections{};
    net.GetConnectionArray(connections);
    Weights w{};
    for (int i = 0; i < kConnections; ++i)
        w[i] = connections[i].weight;
    return w;
}

Weights timeOurs(Tdm &dm, bench::Timings &into)
{
    const std::unique_ptr<TVelFann> net = bench::timeOnThread(into, [&] {
        const std::vector<ObservationRow> rows = dm.readRows();
        const std::vector<Sample> samples = encodeRows(rows);
        std::unique_ptr<TVelFann> trained = createForecastNetwork(kSeed);
        trainPasses(*trained, samples, static_cast<int>(rows.size()));
        return trained;
    });
    return weightsOf(*net);
}

Weights timeBaseline(const std::vector<float> &inputs, const std::vector<float> &outputs, bench::Timings &into)
{
    Weights w{};
    const int rc = bench::timeOnThread(into, [&] {
        return plain_fann_train(inputs.data(), outputs.data(), static_cast<int>(outputs.size()), kTrainingPasses,
                                kSeed, w.data(), kConnections);
    });
    if (rc != 0)
        throw std::runtime_error("the baseline could not create its network");
    return w;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::pinToCurrentProcessor();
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

        // One untimed round, so neither side pays for first touches of memory.
        bench::Timings warmUp;
        timeOurs(dm, warmUp);
        timeBaseline(inputs, outputs, warmUp);

        const std::vector<ObservationRow> rows = dm.readRows();
        const std::unique_ptr<TVelFann> trained = createForecastNetwork(kSeed);
        trainPasses(*trained, samples, static_cast<int>(samples.size()));

        bench::Timings ours;
        bench::Timings baseline;
        bench::Timings check;
        std::size_t checked = 0;
        for (int i = 0; i < runs; ++i) {
            const Weights o = timeOurs(dm, ours);
            const Weights b = timeBaseline(inputs, outputs, baseline);
            if (std::memcmp(o.data(), b.data(), sizeof(Weights)) != 0)
                throw std::runtime_error("the two trainings ended on different weights");
            checked = bench::timeOnThread(check, [&] { return checkTraining(*trained, rows, QDate(2025, 1, 1)).rows; });
        }
        if (checked != samples.size())
            throw std::runtime_error("the check did not see every row");
        bench::printTimingRows("Training, 100 passes x " + std::to_string(samples.size()) + " rows", ours, baseline,
                               "C fann_train loop", kGoal);
        bench::printTimingRows("Training check, 1 run x " + std::to_string(rows.size()) + " rows", check, ours,
                               "the training run", kCheckGoal);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_training: %s\n", e.what());
        return 1;
    }
    return 0;
}
