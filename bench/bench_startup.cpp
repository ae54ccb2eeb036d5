// Start-up of tavo to its first painted window against two baselines: the
// floor (a tabbed window with one Qt Charts chart, IPAGothic 23 px and the
// three Japanese tab titles: what tavo cannot start without) and the bare
// tabbed window. Wall time and peak memory of each process, runs interleaved.
//
//   bench_startup --floor PATH --minimal PATH [--tavo PATH] [--display LABEL] [--runs N]
//
// All are started with TAVO_QUIT_AFTER_FIRST_PAINT=1 in an empty directory
// and must exit 0 on their own.

#include "bench/BenchCommon.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Against the floor tavo may take a little more; against the bare window
// the old, looser goal stays.
constexpr double kFloorTimeGoal = 1.10;
constexpr double kFloorMemoryGoal = 1.05;
constexpr double kBareGoal = 1.5;
constexpr double kTimeout = 60;

struct Samples {
    std::vector<double> wall;
    std::vector<double> rssKb;
};

// How long after the first paint the memory-at-rest runs stop: the set-up
// behind the first frame is long done by then.
constexpr int kRestMs = 1000;

// Empty string when the run went as it should, else what went wrong. quit:
// the environment entry that says when the program stops.
std::string runOnce(const std::string &program, const std::filesystem::path &cwd, Samples *into,
                    const std::string &quit = "TAVO_QUIT_AFTER_FIRST_PAINT=1")
{
    // The directory doubles as XDG_RUNTIME_DIR (makePrivateFolder: 0700), which
    // Qt otherwise complains about on every start.
    const bench::ProcessResult r =
        bench::runProcess({program}, {quit, "XDG_RUNTIME_DIR=" + cwd.string()}, cwd, kTimeout);
    if (r.timedOut)
        return "did not quit within " + std::to_string(static_cast<int>(kTimeout)) + " s";
    if (r.exitCode != 0)
        return r.exitCode < 0 ? std::string("killed by a signal") : "exit status " + std::to_string(r.exitCode);
    if (into) {
        into->wall.push_back(r.wallSeconds);
        into->rssKb.push_back(static_cast<double>(r.maxRssKb));
    }
    return {};
}

struct Baseline {
    std::string name;
    std::string path;
    double timeGoal;
    double memoryGoal;
    Samples samples;
};

std::string goalText(double goal)
{
    char text[32];
    std::snprintf(text, sizeof text, "<= %.2f", goal);
    return text;
}

void printUnmeasured(const std::string &display, const std::vector<Baseline> &baselines, const std::string &why)
{
    for (const Baseline &b : baselines) {
        bench::printRow({"Start-up to first paint, time (" + display + ")", why, b.name, "-", goalText(b.timeGoal), "-"});
        bench::printRow(
            {"Start-up to first paint, peak RSS (" + display + ")", why, b.name, "-", goalText(b.memoryGoal), "-"});
    }
}

void printRows(const std::string &display, const Samples &ours, const Baseline &b)
{
    const double ow = bench::median(ours.wall);
    const double bw = bench::median(b.samples.wall);
    const double om = bench::median(ours.rssKb);
    const double bm = bench::median(b.samples.rssKb);
    bench::printRow({"Start-up to first paint, time (" + display + ")", bench::formatMs(ow),
                     bench::formatMs(bw) + " (" + b.name + ")", bench::formatRatio(ow / bw), goalText(b.timeGoal),
                     bench::verdict(ow / bw, b.timeGoal)});
    bench::printRow({"Start-up to first paint, peak RSS (" + display + ")", bench::formatMb(static_cast<long>(om)),
                     bench::formatMb(static_cast<long>(bm)) + " (" + b.name + ")", bench::formatRatio(om / bm),
                     goalText(b.memoryGoal), bench::verdict(om / bm, b.memoryGoal)});
}

std::string absolutePath(const std::string &path)
{
    return path.empty() ? path : std::filesystem::absolute(path).string();
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const int runs = bench::runsArgument(argc, argv, 9);
        // Absolute, as the children start in another directory.
        std::vector<Baseline> baselines{
            {"floor: tabs, chart, IPAGothic", absolutePath(bench::stringArgument(argc, argv, "--floor", "")),
             kFloorTimeGoal, kFloorMemoryGoal, {}},
            {"bare tabbed window", absolutePath(bench::stringArgument(argc, argv, "--minimal", "")), kBareGoal,
             kBareGoal, {}},
        };
        const std::string tavo = absolutePath(bench::stringArgument(argc, argv, "--tavo", ""));
        const std::string display = bench::stringArgument(argc, argv, "--display", "Xvfb");
        for (const Baseline &b : baselines) {
            if (!bench::isExecutable(b.path))
                throw std::runtime_error("no " + b.name + " program at '" + b.path + "'");
        }
        if (!bench::isExecutable(tavo)) {
            printUnmeasured(display, baselines, "tavo not built");
            return 0;
        }

        // An empty working directory: no data.csv, nothing left behind in the tree.
        const std::filesystem::path cwd = bench::makePrivateFolder("tavo-bench-startup-");
        const auto fail = [&](const std::string &why) {
            printUnmeasured(display, baselines, "tavo failed: " + why);
            std::filesystem::remove_all(cwd);
            return 0;
        };

        // One untimed start of each brings their libraries into the page cache.
        for (const Baseline &b : baselines) {
            if (const std::string why = runOnce(b.path, cwd, nullptr); !why.empty())
                throw std::runtime_error("the " + b.name + " failed: " + why);
        }
        if (const std::string why = runOnce(tavo, cwd, nullptr); !why.empty())
            return fail(why);

        Samples ours;
        for (int i = 0; i < runs; ++i) {
            if (const std::string why = runOnce(tavo, cwd, &ours); !why.empty())
                return fail(why);
            for (Baseline &b : baselines) {
                if (const std::string why = runOnce(b.path, cwd, &b.samples); !why.empty())
                    throw std::runtime_error("the " + b.name + " failed: " + why);
            }
        }
        // Memory at rest: one second after the first paint, tavo with its
        // set-up done against the floor window after the same second.
        const std::string rest = "TAVO_QUIT_AFTER_MS=" + std::to_string(kRestMs);
        Samples oursAtRest;
        Samples floorAtRest;
        for (int i = 0; i < runs; ++i) {
            if (const std::string why = runOnce(tavo, cwd, &oursAtRest, rest); !why.empty())
                return fail(why);
            if (const std::string why = runOnce(baselines[0].path, cwd, &floorAtRest, rest); !why.empty())
                throw std::runtime_error("the " + baselines[0].name + " failed: " + why);
        }
        std::filesystem::remove_all(cwd);

        for (const Baseline &b : baselines)
            printRows(display, ours, b);
        const double om = bench::median(oursAtRest.rssKb);
        const double fm = bench::median(floorAtRest.rssKb);
        bench::printRow({"Memory at rest, peak RSS 1 s after the first paint (" + display + ")",
                         bench::formatMb(static_cast<long>(om)),
                         bench::formatMb(static_cast<long>(fm)) + " (" + baselines[0].name + ", the same second)",
                         bench::formatRatio(om / fm), goalText(kFloorMemoryGoal), bench::verdict(om / fm, kFloorMemoryGoal)});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_startup: %s\n", e.what());
        return 1;
    }
    return 0;
}
