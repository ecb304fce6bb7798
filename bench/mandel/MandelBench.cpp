// Times the fast Mandelbrot fill against the straightforward loop, alternated in one run, for
// every build of the lanes this processor runs; the whole pool of threads against one thread;
// and one frame of the spinning torus. Run by hand: bench_mandel [rounds] [threads] [normal]
// (threads: the pool's, the caller's included; by default as many as this process may use;
// normal: at normal priority instead of the render's).
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mandel/DIB.h"
#include "mandel/FillPool.h"
#include "mandel/MandelFillParts.h"
#include "mandel/ThreadPriority.h"
#include "mandel/ViewerWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Processor time of this thread: what the machine's other work does not inflate.
double CpuMs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string ProcessorName() {
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    }
    return "unknown processor";
}

struct TView {
    const char* name;
    double x1, y1, x2, y2;
};

struct TTimes {
    // Wall time, this thread's processor time, and that of all the process's threads.
    std::vector<double> ms, cpuMs, allCpuMs;
};

template <typename Fill>
void Time(TTimes& times, Fill fill) {
    const auto t = Clock::now();
    const double c = CpuMs(), all = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    fill();
    times.ms.push_back(Ms(t));
    times.cpuMs.push_back(CpuMs() - c);
    times.allCpuMs.push_back(CpuMs(CLOCK_PROCESS_CPUTIME_ID) - all);
}

void Size(int32_t width, int32_t height, std::initializer_list<dib::TDIB8*> surfaces) {
    for (dib::TDIB8* s : surfaces) {
        s->SetWidth(width);
        s->SetHeight(height);
    }
}

bool SameBytes(const dib::TDIB8& a, const dib::TDIB8& b) {
    return std::memcmp(a.GetBits(), b.GetBits(), size_t(a.GetWidth()) * a.GetHeight()) == 0;
}

// The loop and one thread of the lanes alternate, so that both see the same load of the
// machine; the ratio of each round's pair is what the median is taken of.
void CompareWithLoop(const TView& view, dib::TLanesPath path, int rounds) {
    dib::TFillPool alone(1);
    dib::TDIB8 fast, loop;
    Size(320, 200, {&fast, &loop});
    TTimes loopTimes, fastTimes;
    std::vector<double> ratios, cpuRatios;
    for (int i = 0; i < rounds; ++i) {
        Time(loopTimes,
             [&] { dib::MandelFillReference(loop, view.x1, view.y1, view.x2, view.y2); });
        Time(fastTimes,
             [&] { dib::MandelFillWith(alone, path, fast, view.x1, view.y1, view.x2, view.y2); });
        ratios.push_back(loopTimes.ms.back() / fastTimes.ms.back());
        cpuRatios.push_back(loopTimes.cpuMs.back() / fastTimes.cpuMs.back());
    }
    std::printf("%-21s %-8s loop %7.3f ms  lanes %7.3f ms  ratio %5.2f  %s\n", view.name,
                dib::LanesPathName(path), Median(loopTimes.ms), Median(fastTimes.ms),
                Median(ratios), SameBytes(fast, loop) ? "identical" : "DIFFERENT");
    std::printf("%-21s %-8s loop %7.3f ms  lanes %7.3f ms  ratio %5.2f  (processor time)\n", "", "",
                Median(loopTimes.cpuMs), Median(fastTimes.cpuMs), Median(cpuRatios));
}

// One thread and the whole pool, timed two ways: alternating, so that every fill starts with
// the pool asleep as when the viewer renders after the user's action; and each many times in a
// row, as when the view changes picture after picture. The bytes are checked against the loop's.
void CompareThreads(const TView& view, int32_t width, int32_t height, dib::TFillPool& pool,
                    int rounds) {
    dib::TFillPool alone(1);
    const dib::TLanesPath path = dib::BestLanesPath();
    dib::TDIB8 one, all, loop;
    Size(width, height, {&one, &all, &loop});
    dib::MandelFillReference(loop, view.x1, view.y1, view.x2, view.y2);
    auto fillOne = [&] {
        dib::MandelFillWith(alone, path, one, view.x1, view.y1, view.x2, view.y2);
    };
    auto fillAll = [&] {
        dib::MandelFillWith(pool, path, all, view.x1, view.y1, view.x2, view.y2);
    };
    TTimes oneTimes, allTimes, oneInRow, allInRow;
    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i) {
        Time(oneTimes, fillOne);
        Time(allTimes, fillAll);
        ratios.push_back(oneTimes.ms.back() / allTimes.ms.back());
    }
    for (int i = 0; i < rounds; ++i) Time(oneInRow, fillOne);
    for (int i = 0; i < rounds; ++i) Time(allInRow, fillAll);
    const double n = pool.Threads(), ratio = Median(ratios);
    const double inRow = Median(oneInRow.ms) / Median(allInRow.ms);
    std::printf(
        "%-21s %4d x %-4d 1 thread %7.3f ms  %2u threads %7.3f ms  ratio %5.2f = %4.2f N"
        "  in a row %7.3f / %7.3f ms  ratio %5.2f = %4.2f N  %s\n",
        view.name, width, height, Median(oneTimes.ms), pool.Threads(), Median(allTimes.ms), ratio,
        ratio / n, Median(oneInRow.ms), Median(allInRow.ms), inRow, inRow / n,
        SameBytes(one, loop) && SameBytes(all, loop) ? "identical" : "DIFFERENT");
    // The fastest rounds, the least disturbed by the machine's other work; and what the pool
    // costs in work, whatever share of the machine it got.
    const double fastestOne = Fastest(oneTimes.ms), fastestAll = Fastest(allTimes.ms);
    std::printf(
        "%-31s fastest %7.3f / %7.3f ms  ratio %5.2f = %4.2f N  processor time of all"
        " threads %7.3f ms = %4.2f x one thread's\n",
        "", fastestOne, fastestAll, fastestOne / fastestAll, fastestOne / fastestAll / n,
        Median(allTimes.allCpuMs), Median(allTimes.allCpuMs) / Median(oneTimes.cpuMs));
}

// What the machine gives now, whatever the pool does: Threads fills of the deepest view at once,
// each alone on a thread of its own started for it, against one such fill by itself.
void MachineShare(const TView& view, int32_t width, int32_t height, unsigned threads, bool raised) {
    auto fills = [&](int count) {
        std::optional<TRenderPriority> priority;
        if (raised) priority.emplace();
        dib::TFillPool alone(1);
        dib::TDIB8 surface;
        Size(width, height, {&surface});
        for (int i = 0; i < count; ++i)
            dib::MandelFillWith(alone, dib::BestLanesPath(), surface, view.x1, view.y1, view.x2,
                                view.y2);
    };
    constexpr int kFills = 8;
    auto start = Clock::now();
    fills(kFills);
    const double oneMs = Ms(start);
    start = Clock::now();
    std::vector<std::thread> all;
    for (unsigned i = 0; i < threads; ++i) all.emplace_back(fills, kFills);
    for (auto& t : all) t.join();
    const double allMs = Ms(start);
    std::printf(
        "%-21s %4d x %-4d %2u fills side by side, each on its own thread: %5.2f = %4.2f N"
        " of one fill's speed (what the machine gives now)\n",
        view.name, width, height, threads, threads * oneMs / allMs, oneMs / allMs);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    const unsigned threads = argc > 2 ? unsigned(std::max(1, std::atoi(argv[2]))) : 0;
    // Every fill runs as the viewer's do: at the render's priority, on all threads or one.
    const bool normalPriority = argc > 3 && std::strcmp(argv[3], "normal") == 0;
    std::optional<TRenderPriority> raised;
    if (!normalPriority) raised.emplace();
    dib::TFillPool pool(threads, normalPriority ? dib::TFillPool::TPriority::Normal
                                                : dib::TFillPool::TPriority::Render);

    std::printf("%s; MandelFill runs the %s lanes; %s priority\n", ProcessorName().c_str(),
                dib::LanesPathName(dib::BestLanesPath()),
                raised && raised->Raised() ? "the render's raised" : "normal");
    const TView views[] = {
        {"default view", -2, -1, 1, 1},
        {"zoom 2", -1.25, -0.5, 0.25, 0.5},
        {"seahorse valley", -0.76, 0.09, -0.74, 0.11},
        {"tiny at the boundary", -0.7436443870371510, 0.1318254042053300, -0.7436433870371510,
         0.1318264042053300},
    };
    std::printf("\nOne thread, the lanes against the loop: 320 x 200, median of %d rounds\n",
                rounds);
    const dib::TLanesPath paths[] = {dib::TLanesPath::Avx512, dib::TLanesPath::Avx2,
                                     dib::TLanesPath::Generic};
    for (const TView& v : views) {
        for (dib::TLanesPath path : paths) {
            if (dib::LanesPathRuns(path)) CompareWithLoop(v, path, rounds);
        }
    }
    std::printf("\nAll %u threads against one (N = %u), %s lanes: median of %d rounds\n",
                pool.Threads(), pool.Threads(), dib::LanesPathName(dib::BestLanesPath()),
                rounds * 4);
    for (const auto& [width, height] : {std::pair{320, 200}, std::pair{640, 400}}) {
        for (const TView& v : views) CompareThreads(v, width, height, pool, rounds * 4);
    }
    MachineShare(views[3], 640, 400, pool.Threads(), raised.has_value());

    ViewerWindow form;
    form.show();
    for (int i = 0; i < 10; ++i) form.showNextFrame();
    std::vector<double> frameMs;
    for (int i = 0; i < 20 * rounds; ++i) {
        const auto t = Clock::now();
        form.showNextFrame();
        frameMs.push_back(Ms(t));
    }
    std::printf("\ntorus frame (transform, shade, show 224 x 224): %.3f ms\n", Median(frameMs));
    form.close();
}
