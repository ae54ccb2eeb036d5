// Start-up of tavo to its first painted window against a minimal Qt Widgets
// program: wall time and peak memory of each process, runs interleaved.
//
//   bench_startup --minimal PATH [--tavo PATH] [--display LABEL] [--runs N]
//
// Both are started with TAVO_QUIT_AFTER_FIRST_PAINT=1 in an empty directory
// and must exit 0 on their own.

#include "bench/BenchCommon.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kGoal = 1.5;
constexpr double kTimeout = 60;

struct Samples {
    std::vector<double> wall;
    std::vector<double> rssKb;
};

// Empty string when the run went as it should, else what went wrong.
std::string runOnce(const std::string &program, const std::filesystem::path &cwd, Samples *into)
{
    // The directory doubles as XDG_RUNTIME_DIR (mkdtemp makes it 0700), which
    // Qt otherwise complains about on every start.
    const bench::ProcessResult r = bench::runProcess(
        {program}, {"TAVO_QUIT_AFTER_FIRST_PAINT=1", "XDG_RUNTIME_DIR=" + cwd.string()}, cwd, kTimeout);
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

void printUnmeasured(const std::string &display, const std::string &why)
{
    bench::printRow({"Start-up to first paint, time (" + display + ")", why, "-", "-", "<= 1.50", "-"});
    bench::printRow({"Start-up to first paint, peak RSS (" + display + ")", why, "-", "-", "<= 1.50", "-"});
}

std::string absolutePath(const std::string &path)
{
    return path.empty() ? path : std::filesystem::absolute(path).string();
}

bool isExecutable(const std::string &path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

} // namespace

int main(int argc, char **argv)
{
    try {
        const int runs = bench::runsArgument(argc, argv, 7);
        // Absolute, as the children start in another directory.
        const std::string minimal = absolutePath(bench::stringArgument(argc, argv, "--minimal", ""));
        const std::string tavo = absolutePath(bench::stringArgument(argc, argv, "--tavo", ""));
        const std::string display = bench::stringArgument(argc, argv, "--display", "Xvfb");
        if (!isExecutable(minimal))
            throw std::runtime_error("no minimal window program at '" + minimal + "'");
        if (!isExecutable(tavo)) {
            printUnmeasured(display, "tavo not built");
            return 0;
        }

        // An empty working directory: no data.csv, nothing left behind in the tree.
        char pattern[] = "/tmp/tavo-bench-startup-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("no temporary directory");
        const std::filesystem::path cwd = pattern;

        // One untimed start of each brings their libraries into the page cache.
        if (const std::string why = runOnce(minimal, cwd, nullptr); !why.empty())
            throw std::runtime_error("the minimal window failed: " + why);
        if (const std::string why = runOnce(tavo, cwd, nullptr); !why.empty()) {
            printUnmeasured(display, "tavo failed: " + why);
            std::filesystem::remove_all(cwd);
            return 0;
        }

        Samples ours;
        Samples baseline;
        for (int i = 0; i < runs; ++i) {
            if (const std::string why = runOnce(tavo, cwd, &ours); !why.empty()) {
                printUnmeasured(display, "tavo failed: " + why);
                std::filesystem::remove_all(cwd);
                return 0;
            }
            if (const std::string why = runOnce(minimal, cwd, &baseline); !why.empty())
                throw std::runtime_error("the minimal window failed: " + why);
        }
        std::filesystem::remove_all(cwd);

        const double ow = bench::median(ours.wall);
        const double bw = bench::median(baseline.wall);
        const double om = bench::median(ours.rssKb);
        const double bm = bench::median(baseline.rssKb);
        bench::printRow({"Start-up to first paint, time (" + display + ")", bench::formatMs(ow),
                         bench::formatMs(bw) + " (minimal window)", bench::formatRatio(ow / bw), "<= 1.50",
                         bench::verdict(ow / bw, kGoal)});
        bench::printRow({"Start-up to first paint, peak RSS (" + display + ")",
                         bench::formatMb(static_cast<long>(om)),
                         bench::formatMb(static_cast<long>(bm)) + " (minimal window)", bench::formatRatio(om / bm),
                         "<= 1.50", bench::verdict(om / bm, kGoal)});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_startup: %s\n", e.what());
        return 1;
    }
    return 0;
}
