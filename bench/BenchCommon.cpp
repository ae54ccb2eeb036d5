/*
 * Supports benchmark programs in four ways. It writes synthetic daily-maximum CSV files from a
 * fixed generator, with or without a Shift-JIS agency header. It starts child processes with
 * posix_spawnp, and runProcess measures their wall time, CPU time and peak memory under a watchdog
 * timeout. For a child started with startProcess, processTree and pssKb read /proc to find its
 * descendants and their memory, and endProcess stops them. It also runs a small loopback server
 * that answers each connection through a callback on its own thread, and prints results as
 * tab-separated rows.
 */
#include "bench/BenchCommon.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// The current process's environment; spawn copies it so the child sees the same variables, with
// extraEnv laid over them.
extern char **environ;

namespace bench {

namespace {

// Gregorian rule: 1900 is not a leap year (divisible by 100), 2000 is (divisible by 400).
bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m is 1-based, hence kDays[m - 1]; February of a leap year such as 2024 gives 29.
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// The agency's header: download time, blank, station, element, a line of
// commas and the quality labels, in Shift-JIS as the agency writes them.
const char kHeader[] =
    "\x83\x5f\x83\x45\x83\x93\x83\x8d\x81\x5b\x83\x68\x82\xb5\x82\xbd\x8e\x9e\x8d\x8f\x81\x46"
    "2025/01/01 10:00:00\r\n"
    "\r\n"
    ",\x93\x8c\x8b\x9e,\x93\x8c\x8b\x9e,\x93\x8c\x8b\x9e\r\n"
    "\x94\x4e\x8c\x8e\x93\xfa,\x8d\xc5\x8d\x82\x8b\x43\x89\xb7(\x81\x8e),"
    "\x8d\xc5\x8d\x82\x8b\x43\x89\xb7(\x81\x8e),\x8d\xc5\x8d\x82\x8b\x43\x89\xb7(\x81\x8e)\r\n"
    ",,,\r\n"
    ",,\x95\x69\x8e\xbf\x8f\xee\x95\xf1,\x8b\xcf\x8e\xbf\x94\xd4\x8d\x86\r\n";

// A small fixed generator, so every run and every machine sees the same file.
class Lcg {
public:
    // One step on 64-bit state, wrapping modulo 2^64; the shift by 33 keeps the top 31 bits, so
    // results lie in [0, 2^31).
    std::uint32_t next()
    {
        FState = FState * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(FState >> 33);
    }

private:
    // Each new Lcg starts from the same state, so every writeDays call draws the same noise
    // sequence.
    std::uint64_t FState = 20240701;
};

// "1925/1/1,7.3,8,1\r\n", "0900/1/2,-0.5,8,1\r\n"
void appendLine(std::string &out, int y, int m, int d, int tenths)
{
    char buf[64];
    // The sign is printed on its own so that -5 tenths becomes "-0.5"; splitting the negative
    // number itself would give a broken second part.
    const int a = std::abs(tenths);
    // %04d pads years below 1000, while month and day are unpadded; tenths 73 prints as "7.3".
    const int n = std::snprintf(buf, sizeof buf, "%04d/%d/%d,%s%d.%d,8,1\r\n", y, m, d, tenths < 0 ? "-" : "",
                                a / 10, a % 10);
    out.append(buf, static_cast<std::size_t>(n));
}

// Writes days of synthetic daily maxima from 1 January of firstYear on to
// out, one line each, until `days` are written or the next would take the
// output past maxBytes; returns the days written. A megabyte at a time, so
// the writer stays small: a child it starts inherits its peak memory.
int writeDays(std::ofstream &out, std::size_t bytes, int firstYear, int days, std::size_t maxBytes)
{
    // Lines are flushed once the buffer reaches 1 MiB; the extra 64 reserved bytes leave room for
    // the line that crosses the threshold.
    constexpr std::size_t kFlush = 1 << 20;
    std::string lines;
    lines.reserve(kFlush + 64);
    Lcg rng;
    int written = 0;
    bool full = false;
    // Years stop at 9999 so the year stays four digits; the loops also end once `days` are written
    // or the byte cap is reached.
    for (int y = firstYear; y <= 9999 && written < days && !full; ++y) {
        int dayOfYear = 0;
        for (int m = 1; m <= 12 && written < days && !full; ++m) {
            // dayOfYear is 0 on 1 January and sets the phase of the seasonal curve.
            for (int d = 1; d <= daysInMonth(y, m) && written < days && !full; ++d, ++dayOfYear) {
                // A seasonal curve around 20 degrees with +-6 degrees of noise.
                const double season = 20.0 + 11.0 * std::sin(2 * std::numbers::pi * (dayOfYear - 110) / 365.25);
                // The noise lies in [-60, 60] tenths, that is, ±6.0 degrees.
                const int noise = static_cast<int>(rng.next() % 121) - 60;
                // Example: dayOfYear 110 makes the sine 0, so the season is 20.0 and tenths is 200
                // plus the noise.
                const int tenths = static_cast<int>(std::lround(season * 10)) + noise;
                const std::size_t before = lines.size();
                appendLine(lines, y, m, d, tenths);
                // bytes holds the header plus everything already flushed. A line that would push
                // past maxBytes is taken back and writing stops, so the file never exceeds the
                // cap.
                if (bytes + lines.size() > maxBytes) {
                    lines.resize(before);
                    full = true;
                    break;
                }
                ++written;
                // Only whole lines are flushed, so the buffer stays near one megabyte.
                if (lines.size() >= kFlush) {
                    out << lines;
                    bytes += lines.size();
                    lines.clear();
                }
            }
        }
    }
    // Writes the remainder, which may be empty.
    out << lines;
    return written;
}

// The agency's header and the days, as writeDays writes them.
int writeAgency(const std::filesystem::path &path, bool header, int firstYear, int days, std::size_t maxBytes)
{
    std::ofstream out(path, std::ios::binary);
    // sizeof counts the terminating NUL, hence the - 1; the header's bytes count against maxBytes.
    const std::size_t headerBytes = header ? sizeof kHeader - 1 : 0;
    if (header)
        out << kHeader;
    const int written = writeDays(out, headerBytes, firstYear, days, maxBytes);
    // A failed earlier write also leaves the stream failed, so this one check covers the whole
    // file.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
    return written;
}

} // namespace

CenturyFiles writeCenturyFiles(const std::filesystem::path &dir)
{
    CenturyFiles files{dir / "century.csv", dir / "century-lines.csv", 0};
    // No byte cap; only the year limit could then cut the days short.
    const std::size_t any = std::numeric_limits<std::size_t>::max();
    files.lines = writeAgency(files.agencyFile, true, kFirstYear, kCenturyDays, any);
    // The second file holds the same days (same generator start, same first year) without the
    // header; both must have exactly kCenturyDays.
    if (files.lines != kCenturyDays || writeAgency(files.dataLines, false, kFirstYear, kCenturyDays, any) != kCenturyDays)
        throw std::logic_error("century file has the wrong number of days");
    return files;
}

int writeAgencyFile(const std::filesystem::path &path, int firstYear, int days, std::size_t maxBytes)
{
    return writeAgency(path, true, firstYear, days, maxBytes);
}

void pinToCurrentProcessor()
{
    // The calling thread is pinned to the CPU it runs on now (0 in sched_setaffinity means the
    // calling thread); if the CPU cannot be read, affinity is left as it is.
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double threadCpuSeconds()
{
    timespec ts{};
    // Counts CPU time used by the calling thread only, not by the whole process.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The vector is taken by value, so sorting leaves the caller's copy alone. Example: {3,1,2} gives
// 2, and {4,1,3,2} gives (2+3)/2 = 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

// Starts argv[0] as runProcess describes, stdout going to stdoutPath.
pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> &extraEnv,
            const std::filesystem::path &cwd, const std::string &stdoutPath, bool quiet)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char **e = environ; *e; ++e)
        envStore.emplace_back(*e);
    for (const std::string &extra : extraEnv) {
        // The name keeps its '=', so "LANG=C" removes only entries starting with "LANG=" and then
        // appends the new one.
        const std::string name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(envStore, [&](const std::string &s) { return s.starts_with(name); });
        envStore.push_back(extra);
    }
    std::vector<char *> env;
    for (std::string &e : envStore)
        env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin comes from /dev/null, so the child cannot wait on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // stdout is truncated, or created with mode 0600; stderr stays inherited unless quiet.
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // glibc 2.29+; the child starts in its own directory.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    pid_t pid = 0;
    // posix_spawnp searches PATH when args[0] has no slash; rc is an error number, not errno.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

} // namespace

ProcessResult runProcess(const std::vector<std::string> &argv, const std::vector<std::string> &extraEnv,
                         const std::filesystem::path &cwd, double timeoutSeconds, bool quiet)
{
    ProcessResult result;
    // The clock starts before spawn, so wall time includes the child's start-up.
    const auto start = Clock::now();
    const pid_t pid = spawn(argv, extraEnv, cwd, "/dev/null", quiet);

    // A watchdog, so a child that never quits cannot hang the benchmark.
    std::mutex mutex;
    std::condition_variable reaped;
    bool done = false;
    // The predicate covers both a spurious wakeup and a notify sent before the wait begins.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!reaped.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return done; })) {
            // Written while the main thread sits in wait4, and read only after join.
            result.timedOut = true;
            // SIGKILL ends the child, so wait4 returns instead of blocking forever.
            kill(pid, SIGKILL);
        }
    });

    int status = 0;
    rusage usage{};
    // Retries wait4 on EINTR; once the child is reaped, usage holds its resource use.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const auto end = Clock::now();
    {
        std::lock_guard lock(mutex);
        // done is set under the mutex, so the watchdog either sees it before waiting or is woken
        // by the notify.
        done = true;
    }
    reaped.notify_one();
    watchdog.join();

    result.wallSeconds = seconds(end - start);
    // User plus system time, each made of seconds and microseconds; ru_maxrss is in kilobytes on
    // Linux.
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    result.maxRssKb = usage.ru_maxrss;
    // A timeout or a child killed by a signal gives -1; otherwise the child's exit status.
    result.exitCode = WIFEXITED(status) && !result.timedOut ? WEXITSTATUS(status) : -1;
    return result;
}

Child startProcess(const std::vector<std::string> &argv, const std::vector<std::string> &extraEnv,
                   const std::filesystem::path &cwd, const std::filesystem::path &stdoutFile, bool quiet)
{
    Child child;
    child.started = Clock::now();
    // Does not wait for the child; endProcess ends it.
    child.pid = spawn(argv, extraEnv, cwd, stdoutFile.string(), quiet);
    return child;
}

std::vector<int> processTree(int root)
{
    // Every process's parent, from /proc/<pid>/stat: "pid (name) state ppid ...".
    std::vector<std::pair<int, int>> parents;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names are processes; entries such as "self" are skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // The name in parentheses may contain spaces or ')', so the last ')' marks its end; state
        // and ppid follow it.
        const auto close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2)
            parents.emplace_back(std::stoi(name), ppid);
    }
    // tree grows while it is scanned, so each found child is later checked for its own children.
    // Example: root 10 with child 11, whose child is 12, gives {10, 11, 12}.
    std::vector<int> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto &[pid, ppid] : parents) {
            if (ppid == tree[i])
                tree.push_back(pid);
        }
    }
    return tree;
}

long pssKb(int pid)
{
    // A line such as "Pss:   1234 kB" gives 1234, because atol skips the spaces and stops at "
    // kB"; a missing file or line gives 0.
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
        if (line.starts_with("Pss:"))
            return std::atol(line.c_str() + 4);
    }
    return 0;
}

void endProcess(const Child &child, const std::vector<int> &helpers)
{
    kill(child.pid, SIGTERM);
    int status = 0;
    // Polls every 50 ms for up to 200 tries, about ten seconds. An error other than EINTR, such as
    // an already reaped child, ends the wait.
    for (int i = 0; i < 200; ++i) {
        const pid_t r = waitpid(child.pid, &status, WNOHANG);
        if (r == child.pid || (r < 0 && errno != EINTR))
            break;
        // On the last try, SIGKILL and a blocking wait reap the child.
        if (i == 199) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The engine's helpers end with their parent; whichever is still there goes now.
    for (const int pid : helpers) {
        // processTree puts the root itself in the list, and it has already been reaped, so it is
        // skipped.
        if (pid != child.pid)
            kill(pid, SIGKILL);
    }
}

bool runningAsRoot() { return geteuid() == 0; }

bool isExecutable(const std::string &path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

std::filesystem::path makePrivateFolder(const std::string &prefix)
{
    // mkdtemp fills in the six X's in place and creates the directory with mode 0700.
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary directory: " + std::string(std::strerror(errno)));
    return pattern;
}

LoopbackServer::LoopbackServer(Answer answer)
    : FAnswer(std::move(answer))
{
    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0, so the kernel picks a free port, which getsockname then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (FSocket < 0 || bind(FSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(FSocket, 16) != 0 || getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        // errno is saved before close can change it.
        const std::string why = std::strerror(errno);
        if (FSocket >= 0)
            close(FSocket);
        throw std::runtime_error("no loopback server: " + why);
    }
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer()
{
    // The flag is set first; shutdown then wakes the blocked accept, so serve sees the flag and
    // returns before join.
    FStop = true;
    shutdown(FSocket, SHUT_RDWR);
    close(FSocket);
    FThread.join();
}

void LoopbackServer::serve()
{
    // Serves one client at a time, in turn.
    while (!FStop) {
        const int client = accept(FSocket, nullptr, nullptr);
        if (client < 0)
            continue;
        std::string request;
        char buffer[4096];
        // Reads up to the blank line that ends the headers; any body is not waited for. An early
        // close passes on whatever arrived.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string answer = FAnswer(request);
        // Writes may be partial; the loop resends the rest until all is sent or a write fails.
        for (std::size_t sent = 0; sent < answer.size();) {
            const ssize_t n = write(client, answer.data() + sent, answer.size() - sent);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        close(client);
    }
}

void printRow(const Row &row)
{
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", row.what.c_str(), row.ours.c_str(), row.baseline.c_str(),
                row.ratio.c_str(), row.goal.c_str(), row.verdict.c_str());
    // Flushes so each row appears at once, even when stdout is a pipe.
    std::fflush(stdout);
}

void printTimingRows(const std::string &what, const Timings &ours, const Timings &baseline,
                     const std::string &baselineName, double goal)
{
    auto row = [&](const char *clock, const std::vector<double> &oursRuns, const std::vector<double> &baseRuns) {
        const double o = median(oursRuns);
        const double b = median(baseRuns);
        // The ratio is ours over the baseline: 120 ms against 100 ms gives 1.20, which passes a
        // goal of 1.5.
        printRow({what + ", " + clock, formatMs(o), formatMs(b) + " (" + baselineName + ")", formatRatio(o / b),
                  "<= " + formatRatio(goal), verdict(o / b, goal)});
    };
    row("wall", ours.wall, baseline.wall);
    row("CPU", ours.cpu, baseline.cpu);
}

std::string formatMs(double s)
{
    char buf[32];
    // Below 0.1 s one decimal is kept: 0.0123 s prints "12.3 ms", 0.5 s prints "500 ms".
    std::snprintf(buf, sizeof buf, s < 0.1 ? "%.1f ms" : "%.0f ms", s * 1000);
    return buf;
}

std::string formatMb(long kb)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f MB", kb / 1024.0);
    return buf;
}

std::string formatRatio(double ratio)
{
    char buf[32];
    // Small ratios keep a third decimal, or they would all read 0.00.
    std::snprintf(buf, sizeof buf, ratio < 0.1 ? "%.3f" : "%.2f", ratio);
    return buf;
}

// A ratio equal to the goal passes.
std::string verdict(double ratio, double goal) { return ratio <= goal ? "ok" : "MISSED"; }

int runsArgument(int argc, char **argv, int fallback)
{
    // atoi gives 0 for text that is not a number, so it and any count below 5 become 5.
    const int runs = std::atoi(stringArgument(argc, argv, "--runs", std::to_string(fallback)).c_str());
    return std::max(runs, 5);
}

std::string stringArgument(int argc, char **argv, const std::string &name, const std::string &fallback)
{
    // A name given as the last argument, with no value after it, is ignored; the first match wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] == name)
            return argv[i + 1];
    }
    return fallback;
}

} // namespace bench
