// The first ﾃﾞｰﾀ取得 of a window that is up, to the page's first paint,
// against the floor: a program that only shows the same page in a
// QWebEngineView of the same size (minimal_browser), from its launch. The
// page is served on 127.0.0.1 by this program; once it has painted its
// first frame it asks for "/painted", and that request marks the end. tavo
// writes the moment of its click ("click ..."). At the end the memory of
// the program and of all its processes (the engine's included) is summed
// as PSS, which counts a shared page once.
//
//   bench_browser --tavo PATH --minimal PATH [--runs N]

#include "bench/BenchCommon.h"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kTimeGoal = 1.10;
constexpr double kMemoryGoal = 1.05;
constexpr auto kTimeout = std::chrono::seconds(60);

// A page of the download page's kind: Japanese text, a form. Its script
// asks for /painted at the second animation frame, which comes only once the
// first has been painted.
const char kPage[] = R"(<!DOCTYPE html>
<html lang="ja"><head><meta charset="utf-8"><title>過去の気象データ・ダウンロード</title>
<style>body{font-family:sans-serif;margin:2em}fieldset{margin:1em 0}</style></head>
<body><h1>過去の気象データ・ダウンロード</h1>
<p>地点・項目・期間を選んで、CSV ファイルをダウンロードします。</p>
<form><fieldset><legend>地点</legend><label><input type="radio" name="s" checked>東京</label>
<label><input type="radio" name="s">大阪</label></fieldset>
<fieldset><legend>項目</legend><label><input type="checkbox" checked>日最高気温</label></fieldset>
<fieldset><legend>期間</legend><input type="date" value="2015-01-01"> ～ <input type="date" value="2024-12-31">
</fieldset><button type="button">CSV ファイルをダウンロード</button></form>
<script>requestAnimationFrame(function(){requestAnimationFrame(function(){fetch('/painted',{cache:'no-store'});});});</script>
</body></html>)";

// The loopback server: the page at every path but /painted, whose arrival
// it notes with the time.
class PageServer {
public:
    std::string url() const { return "http://127.0.0.1:" + std::to_string(FServer.port()) + "/"; }
    void reset()
    {
        std::lock_guard lock(FMutex);
        FPainted.reset();
    }
    // When /painted came, or nothing after the timeout.
    std::optional<bench::Clock::time_point> waitPainted()
    {
        std::unique_lock lock(FMutex);
        FChanged.wait_for(lock, kTimeout, [this] { return FPainted.has_value(); });
        return FPainted;
    }

private:
    std::string answer(const std::string &request)
    {
        const bool painted = request.starts_with("GET /painted ");
        if (painted) {
            const auto now = bench::Clock::now();
            std::lock_guard lock(FMutex);
            if (!FPainted)
                FPainted = now;
            FChanged.notify_all();
        }
        const std::string body = painted ? std::string() : std::string(kPage);
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
               "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    std::mutex FMutex;
    std::condition_variable FChanged;
    std::optional<bench::Clock::time_point> FPainted;
    // Last: it stops answering before the rest goes.
    bench::LoopbackServer FServer{[this](const std::string &request) { return answer(request); }};
};

struct Run {
    double seconds = 0; // from its start on the page to the page's first paint
    double pssKb = 0;   // all its processes at that moment
    std::string size;   // the browser's size, "WxH" (tavo only)
};

// The first line of file starting with word, in words: "click 123".
std::vector<std::string> lineOf(const std::filesystem::path &file, const std::string &word)
{
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(word + " "))
            continue;
        std::vector<std::string> parts;
        for (std::size_t at = 0; at <= line.size();) {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            parts.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        return parts;
    }
    return {};
}

// One run, timed from the "click" line the program writes, or from its
// launch when clickWord is empty.
Run runOnce(PageServer &server, const std::vector<std::string> &argv, const std::vector<std::string> &env,
            const std::string &clickWord, const std::filesystem::path &dir)
{
    server.reset();
    const std::filesystem::path out = dir / "stdout.txt";
    // Quiet: as root the engine says it runs without its sandbox, each time.
    const bench::Child child = bench::startProcess(argv, env, dir, out, true);
    const std::optional<bench::Clock::time_point> painted = server.waitPainted();
    const std::vector<int> tree = bench::processTree(child.pid);
    Run run;
    for (const int pid : tree)
        run.pssKb += static_cast<double>(bench::pssKb(pid));
    bench::endProcess(child, tree);
    if (!painted)
        throw std::runtime_error(argv[0] + ": the page did not paint within 60 s");
    bench::Clock::time_point at = child.started;
    if (!clickWord.empty()) {
        const std::vector<std::string> click = lineOf(out, clickWord);
        if (click.size() != 2)
            throw std::runtime_error(argv[0] + ": no \"" + clickWord + "\" line on its standard output");
        at = bench::Clock::time_point(std::chrono::nanoseconds(std::stoll(click[1])));
    }
    run.seconds = bench::seconds(*painted - at);
    if (const std::vector<std::string> size = lineOf(out, "browser"); size.size() == 2)
        run.size = size[1];
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const int runs = bench::runsArgument(argc, argv, 5);
        const std::string tavo = bench::stringArgument(argc, argv, "--tavo", "");
        const std::string minimal = bench::stringArgument(argc, argv, "--minimal", "");
        if (tavo.empty() || minimal.empty())
            throw std::runtime_error("usage: bench_browser --tavo PATH --minimal PATH [--runs N]");
        const std::string tavoPath = std::filesystem::absolute(tavo).string();
        const std::string minimalPath = std::filesystem::absolute(minimal).string();

        const std::filesystem::path dir = bench::makePrivateFolder("tavo-bench-browser-");
        PageServer server;
        // The directory doubles as XDG_RUNTIME_DIR, as in the start-up rows,
        // and holds the user's data folder: tavo keeps its browser's profile
        // there, and the page-only program gets one of its own beside it.
        const std::vector<std::string> common{"XDG_RUNTIME_DIR=" + dir.string(),
                                              "XDG_DATA_HOME=" + (dir / "data").string()};
        std::vector<std::string> tavoEnv = common;
        tavoEnv.push_back("TAVO_BENCH_BROWSE=" + server.url());

        // An untimed round first: the engine's files come into the page
        // cache, and tavo tells the size of its browser.
        const Run first = runOnce(server, {tavoPath}, tavoEnv, "click", dir);
        if (first.size.empty())
            throw std::runtime_error("tavo did not tell the size of its browser");
        const std::vector<std::string> minimalArgv{minimalPath, server.url(), first.size,
                                                   (dir / "data" / "minimal_browser" / "browser").string()};
        runOnce(server, minimalArgv, common, "", dir);

        std::vector<double> oursTime, floorTime, oursPss, floorPss;
        for (int i = 0; i < runs; ++i) {
            const Run o = runOnce(server, {tavoPath}, tavoEnv, "click", dir);
            const Run f = runOnce(server, minimalArgv, common, "", dir);
            oursTime.push_back(o.seconds);
            floorTime.push_back(f.seconds);
            oursPss.push_back(o.pssKb);
            floorPss.push_back(f.pssKb);
        }
        std::filesystem::remove_all(dir);

        const std::string floorName = "launch of a program showing the page in a QWebEngineView of " + first.size;
        const double t = bench::median(oursTime) / bench::median(floorTime);
        const double m = bench::median(oursPss) / bench::median(floorPss);
        char goal[2][16];
        std::snprintf(goal[0], sizeof goal[0], "<= %.2f", kTimeGoal);
        std::snprintf(goal[1], sizeof goal[1], "<= %.2f", kMemoryGoal);
        bench::printRow({"First ﾃﾞｰﾀ取得 to the page's first paint, time", bench::formatMs(bench::median(oursTime)),
                         bench::formatMs(bench::median(floorTime)) + " (" + floorName + ")", bench::formatRatio(t),
                         goal[0], bench::verdict(t, kTimeGoal)});
        bench::printRow({"First ﾃﾞｰﾀ取得 to the page's first paint, PSS of all processes",
                         bench::formatMb(static_cast<long>(bench::median(oursPss))),
                         bench::formatMb(static_cast<long>(bench::median(floorPss))) + " (the same)",
                         bench::formatRatio(m), goal[1], bench::verdict(m, kMemoryGoal)});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_browser: %s\n", e.what());
        return 1;
    }
    return 0;
}
