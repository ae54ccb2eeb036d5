#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Shared by the benchmark programs: the century file, timing, child
// processes, the loopback server and the table rows that scripts/bench lines
// up. The benchmarks measure on Linux; BenchCommon.cpp is the one file of
// theirs that calls the system.
namespace bench {

using Clock = std::chrono::steady_clock;

// Days from 1 Jan 1925 to 31 Dec 2024: one hundred years, 25 of them leap years.
inline constexpr int kFirstYear = 1925;
inline constexpr int kYears = 100;
inline constexpr int kCenturyDays = 36525;

struct CenturyFiles {
    std::filesystem::path agencyFile; // six header lines, then the data lines
    std::filesystem::path dataLines;  // the same data lines alone
    int lines = 0;
};

// Writes one hundred years of synthetic daily maxima in the agency's
// combined layout ("1925/1/1,7.3,8,1", CRLF) into dir, deterministically.
CenturyFiles writeCenturyFiles(const std::filesystem::path &dir);

// Writes the agency's header and synthetic days from 1 January of
// firstYear on, as writeCenturyFiles does, until `days` days are written
// or one more would take the file past maxBytes. Returns the days written.
int writeAgencyFile(const std::filesystem::path &path, int firstYear, int days, std::size_t maxBytes);

// Keeps this process, and every process it starts from now on, on the
// processor it runs on. The two sides of a comparison then share one
// processor: on a machine whose processors run at different speeds (a
// virtual machine's, shared with others) a side that lands on another one
// would otherwise swing the ratio by half.
void pinToCurrentProcessor();

double seconds(Clock::duration d);
double median(std::vector<double> values);
// CPU time of the calling thread: unlike wall time it does not grow when
// other work on this small machine takes the processor away.
double threadCpuSeconds();

// Both clocks over the runs of one side of a comparison.
struct Timings {
    std::vector<double> wall;
    std::vector<double> cpu;
};

// Times fn on the calling thread and adds one sample to into.
template <typename Fn>
auto timeOnThread(Timings &into, Fn &&fn)
{
    const double cpu0 = threadCpuSeconds();
    const auto wall0 = Clock::now();
    auto result = fn();
    const auto wall1 = Clock::now();
    const double cpu1 = threadCpuSeconds();
    into.wall.push_back(seconds(wall1 - wall0));
    into.cpu.push_back(cpu1 - cpu0);
    return result;
}

struct ProcessResult {
    double wallSeconds = 0; // from spawn to reaped
    double cpuSeconds = 0;  // the child's user + system time
    long maxRssKb = 0;      // the child's peak resident set
    int exitCode = -1;      // -1 when killed by a signal or timed out
    bool timedOut = false;
};

// Runs argv[0] (looked up in PATH) with extra "NAME=value" entries added to
// the environment, stdin and stdout on /dev/null, in directory cwd, killing
// it after timeoutSeconds. stderr stays attached so failures are visible,
// unless quiet. The child's peak memory includes the caller's own peak
// (Linux carries it over from the spawning process), so a caller measuring
// it keeps small.
ProcessResult runProcess(const std::vector<std::string> &argv, const std::vector<std::string> &extraEnv,
                         const std::filesystem::path &cwd, double timeoutSeconds, bool quiet = false);

// A process started by startProcess, running until endProcess.
struct Child {
    int pid = 0;
    Clock::time_point started;
};
// Starts argv[0] as runProcess does, its standard output going to
// stdoutFile, and returns at once.
Child startProcess(const std::vector<std::string> &argv, const std::vector<std::string> &extraEnv,
                   const std::filesystem::path &cwd, const std::filesystem::path &stdoutFile, bool quiet = false);
// The process and all its descendants (Linux: read from /proc).
std::vector<int> processTree(int root);
// A process's proportional set size in KB: its pages, the shared ones
// divided among the processes that share them, so a tree's sum counts each
// page once. 0 when the process is gone.
long pssKb(int pid);
// Asks the child to end (SIGTERM), kills it after 10 s, reaps it, and kills
// whichever of helpers (its tree as last seen) is still there.
void endProcess(const Child &child, const std::vector<int> &helpers);

// Whether this process runs as root (its effective user).
bool runningAsRoot();

// Whether path names a file this user may run.
bool isExecutable(const std::string &path);

// Makes a new, empty folder of this user's alone (mode 0700) in /tmp, named
// prefix and six random characters. Being private, it can double as a
// child's XDG_RUNTIME_DIR.
std::filesystem::path makePrivateFolder(const std::string &prefix);

// A server on 127.0.0.1 at a free port, for as long as the object lives. A
// thread of its own takes one connection at a time, reads the request up to
// its blank line, sends back what answer makes of it and closes the
// connection. answer runs on that thread.
class LoopbackServer {
public:
    using Answer = std::function<std::string(const std::string &request)>;
    explicit LoopbackServer(Answer answer);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    int port() const { return FPort; }

private:
    void serve();

    Answer FAnswer;
    int FSocket = -1;
    int FPort = 0;
    std::atomic<bool> FStop = false;
    std::thread FThread;
};

// One row of the table: columns are tab-separated on stdout.
struct Row {
    std::string what;
    std::string ours;
    std::string baseline;
    std::string ratio;
    std::string goal;
    std::string verdict;
};
void printRow(const Row &row);
// Two rows, wall time and CPU time, each the ratio of the medians.
void printTimingRows(const std::string &what, const Timings &ours, const Timings &baseline,
                     const std::string &baselineName, double goal);

std::string formatMs(double seconds);
std::string formatMb(long kb);
std::string formatRatio(double ratio);
// "ok" or "MISSED" for a ratio against a goal of at most `goal`.
std::string verdict(double ratio, double goal);

// --runs N from the command line, at least 5 (the medians need them).
int runsArgument(int argc, char **argv, int fallback);
// The value after `name`, or fallback.
std::string stringArgument(int argc, char **argv, const std::string &name, const std::string &fallback);

} // namespace bench
