// Peak memory of tavo-forecast over its whole run (import, training, check,
// forecast) on the 100-year file and on a file at the import's 64 MiB limit,
// each over the same program's peak on a file of one day: its idle baseline,
// with Qt, SQLite and FANN loaded and no data. The goal is a multiple of the
// file's size.
//
//   bench_memory --forecast PATH [--runs N]

#include "bench/BenchCommon.h"
#include "data/CsvImport.h"

#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kGoal = 3.0;
// The run on the largest file trains 100 passes over 3.3 million rows.
constexpr double kTimeout = 900;

std::vector<std::string> command(const std::string &program, const std::filesystem::path &csv)
{
    return {program, "--seed", "1", "--from", "2025-01-01", csv.string()};
}

// Peak RSS of one run in KB.
double peakKb(const std::string &program, const std::filesystem::path &csv, const std::filesystem::path &dir)
{
    // Quiet: every run prints its summary and the check's figures.
    const bench::ProcessResult r = bench::runProcess(command(program, csv), {}, dir, kTimeout, true);
    if (r.exitCode != 0) {
        throw std::runtime_error("tavo-forecast failed on " + csv.filename().string() + " (" +
                                 (r.timedOut ? std::string("timed out") : "status " + std::to_string(r.exitCode)) + ")");
    }
    return static_cast<double>(r.maxRssKb);
}

// "712 KB" below 10 MB, "62.4 MB" above (1 KB = 1024 bytes).
std::string sizeText(double kb)
{
    char text[32];
    if (kb < 10 * 1024)
        std::snprintf(text, sizeof text, "%.0f KB", kb);
    else
        std::snprintf(text, sizeof text, "%.1f MB", kb / 1024);
    return text;
}

void printRow(const std::string &what, double fileBytes, double idleKb, double peakKbValue)
{
    const double overKb = peakKbValue - idleKb;
    const double ratio = overKb * 1024 / fileBytes;
    char goal[32];
    std::snprintf(goal, sizeof goal, "<= %.2f", kGoal);
    bench::printRow({what, sizeText(overKb) + " (peak " + sizeText(peakKbValue) + ", idle " + sizeText(idleKb) + ")",
                     sizeText(fileBytes / 1024) + ", the file", bench::formatRatio(ratio), goal,
                     bench::verdict(ratio, kGoal)});
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const int runs = bench::runsArgument(argc, argv, 5);
        const std::string program = bench::stringArgument(argc, argv, "--forecast", "");
        if (program.empty() || !std::filesystem::exists(program))
            throw std::runtime_error("no tavo-forecast at '" + program + "' (--forecast PATH)");
        const std::string absolute = std::filesystem::absolute(program).string();

        QTemporaryDir tmp;
        if (!tmp.isValid())
            throw std::runtime_error("no temporary directory");
        const std::filesystem::path dir = tmp.path().toStdString();
        const std::filesystem::path oneDay = dir / "one-day.csv";
        bench::writeAgencyFile(oneDay, 2024, 1, std::numeric_limits<std::size_t>::max());
        const bench::CenturyFiles century = bench::writeCenturyFiles(dir);
        const std::filesystem::path limit = dir / "limit.csv";
        const int limitDays = bench::writeAgencyFile(limit, 900, std::numeric_limits<int>::max(),
                                                     static_cast<std::size_t>(kMaxImportBytes));

        // Interleaved, so both sides see the same machine; one untimed round first.
        peakKb(absolute, oneDay, dir);
        peakKb(absolute, century.agencyFile, dir);
        std::vector<double> idle;
        std::vector<double> hundred;
        for (int i = 0; i < runs; ++i) {
            idle.push_back(peakKb(absolute, oneDay, dir));
            hundred.push_back(peakKb(absolute, century.agencyFile, dir));
        }
        const double idleKb = bench::median(idle);
        printRow("Peak RSS of tavo-forecast over its idle run, 100 years (" + std::to_string(century.lines) + " days)",
                 static_cast<double>(std::filesystem::file_size(century.agencyFile)), idleKb, bench::median(hundred));

        std::fprintf(stderr, "bench_memory: the file at the 64 MiB limit takes a minute or two\n");
        const double limitKb = peakKb(absolute, limit, dir);
        printRow("Peak RSS of tavo-forecast over its idle run, the 64 MiB limit (" + std::to_string(limitDays) +
                     " days, one run)",
                 static_cast<double>(std::filesystem::file_size(limit)), idleKb, limitKb);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_memory: %s\n", e.what());
        return 1;
    }
    return 0;
}
