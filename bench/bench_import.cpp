// The import of a hundred-year file against the sqlite3 shell's own CSV
// import of the same data lines into an in-memory table.

#include "bench/BenchCommon.h"
#include "data/CsvImport.h"
#include "data/Dm.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// Well under the shell's own import: the same rows end up in the same
// table, and the import refreshes the view besides.
constexpr double kGoal = 0.70;
// A shell run that goes past this many seconds is killed; runProcess then reports exit code -1, so
// timeShell throws rather than record a cut-short time.
constexpr double kShellTimeout = 60;

// Every statement is its own argument, and the shell runs them in order against a fresh in-memory
// database. The table exists before .import, so the shell takes the header-less file's first line
// as data too.
std::vector<std::string> shellCommand(const std::string &shell, const bench::CenturyFiles &files,
                                      bool count)
{
    std::vector<std::string> argv{shell, ":memory:",
                                  "CREATE TABLE obs(day TEXT, temperature TEXT, quality TEXT, homogeneity TEXT);",
                                  ".import --csv " + files.dataLines.string() + " obs"};
    if (count)
        argv.push_back("SELECT count(*) FROM obs;");
    return argv;
}

// The shell's import is only a fair baseline if it loads every line.
void checkShell(const std::string &shell, const bench::CenturyFiles &files, const std::filesystem::path &dir)
{
    const std::filesystem::path out = dir / "count.txt";
    std::string cmd;
    // Each argument goes in single quotes, so the SQL with its spaces stays one word for the
    // shell.
    for (const std::string &a : shellCommand(shell, files, true))
        cmd += "'" + a + "' ";
    cmd += "> '" + out.string() + "'";
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("the sqlite3 shell failed: " + cmd);
    std::FILE *f = std::fopen(out.c_str(), "r");
    int n = 0;
    // n stays 0 when the file cannot be opened or holds no number, and the message then reports 0
    // lines.
    if (!f || std::fscanf(f, "%d", &n) != 1 || n != files.lines)
        throw std::runtime_error("the sqlite3 shell imported " + std::to_string(n) + " lines, not " +
                                 std::to_string(files.lines));
    std::fclose(f);
}

void timeOurs(const bench::CenturyFiles &files, bench::Timings &into)
{
    // A new Tdm each run starts with an empty table. Creating it and opening the view happen
    // before timing, so only importCsvFile is measured.
    Tdm dm;
    dm.createTable();
    dm.openView();
    const QString path = QString::fromStdString(files.agencyFile.string());
    const ImportSummary s = bench::timeOnThread(into, [&] { return importCsvFile(dm, path); });
    if (s.count != files.lines)
        throw std::runtime_error("the import loaded " + std::to_string(s.count) + " records");
}

void timeShell(const std::string &shell, const bench::CenturyFiles &files, const std::filesystem::path &dir,
               bench::Timings &into)
{
    // Wall time runs from spawn to reap and CPU time is the child's user plus system time, so the
    // shell's own start-up is counted in the baseline.
    const bench::ProcessResult r = bench::runProcess(shellCommand(shell, files, false), {}, dir, kShellTimeout);
    if (r.exitCode != 0)
        throw std::runtime_error("the sqlite3 shell failed while timed");
    into.wall.push_back(r.wallSeconds);
    into.cpu.push_back(r.cpuSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Pinned before any child starts, so the sqlite3 shell runs on the same processor as our
    // import.
    bench::pinToCurrentProcessor();
    try {
        const int runs = bench::runsArgument(argc, argv, 9);
        const std::string shell = bench::stringArgument(argc, argv, "--sqlite3", "sqlite3");
        QTemporaryDir tmp;
        if (!tmp.isValid())
            throw std::runtime_error("no temporary directory");
        const std::filesystem::path dir = tmp.path().toStdString();
        const bench::CenturyFiles files = bench::writeCenturyFiles(dir);
        // Checked before any timing, so a shell that drops lines never becomes the baseline.
        checkShell(shell, files, dir);

        // One untimed round warms the page cache and the SQLite driver.
        bench::Timings warmUp;
        timeOurs(files, warmUp);
        timeShell(shell, files, dir, warmUp);

        bench::Timings ours;
        bench::Timings baseline;
        // Alternating the sides lets any drift in the machine's speed fall on both alike.
        for (int i = 0; i < runs; ++i) {
            timeOurs(files, ours);
            timeShell(shell, files, dir, baseline);
        }
        // With medians of 0.35 s against 0.50 s the ratio is 0.70, which still meets kGoal.
        bench::printTimingRows("Import, 100 years (" + std::to_string(files.lines) + " lines)", ours, baseline,
                               "sqlite3 .import", kGoal);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_import: %s\n", e.what());
        return 1;
    }
    return 0;
}
