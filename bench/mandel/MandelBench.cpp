// Times the fast Mandelbrot fill against the straightforward loop, alternated in one run, for
// every build of the lanes this processor runs, and one frame of the spinning torus. Run by hand:
// bench_mandel [rounds]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "mandel/DIB.h"
#include "mandel/MandelFillParts.h"
#include "mandel/ViewerWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Processor time of this thread: what the machine's other work does not inflate.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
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
    std::vector<double> ms, cpuMs;
};

template <typename Fill>
void Time(TTimes& times, Fill fill) {
    const auto t = Clock::now();
    const double c = CpuMs();
    fill();
    times.ms.push_back(Ms(t));
    times.cpuMs.push_back(CpuMs() - c);
}

// The loop and the fill alternate, so that both see the same load of the machine; the ratio of
// each round's pair is what the median is taken of.
void CompareFills(const TView& view, dib::TLanesPath path, int rounds, int threads) {
    dib::MandelFillThreads = threads;
    dib::TDIB8 fast, loop;
    for (auto* s : {&fast, &loop}) {
        s->SetWidth(320);
        s->SetHeight(200);
    }
    TTimes loopTimes, fastTimes;
    std::vector<double> ratios, cpuRatios;
    for (int i = 0; i < rounds; ++i) {
        Time(loopTimes,
             [&] { dib::MandelFillReference(loop, view.x1, view.y1, view.x2, view.y2); });
        Time(fastTimes,
             [&] { dib::MandelFillWith(path, fast, view.x1, view.y1, view.x2, view.y2); });
        ratios.push_back(loopTimes.ms.back() / fastTimes.ms.back());
        cpuRatios.push_back(loopTimes.cpuMs.back() / fastTimes.cpuMs.back());
    }
    const bool same = std::memcmp(fast.GetBits(), loop.GetBits(), 320 * 200) == 0;
    std::printf("%-21s %-8s %-9s loop %7.3f ms  fast %7.3f ms  ratio %5.2f  %s\n", view.name,
                dib::LanesPathName(path), threads == 1 ? "1 thread" : "threads",
                Median(loopTimes.ms), Median(fastTimes.ms), Median(ratios),
                same ? "identical" : "DIFFERENT");
    if (threads == 1) {
        std::printf("%-21s %-8s %-9s loop %7.3f ms  fast %7.3f ms  ratio %5.2f  (processor time)\n",
                    "", "", "", Median(loopTimes.cpuMs), Median(fastTimes.cpuMs),
                    Median(cpuRatios));
    }
    dib::MandelFillThreads = 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;

    std::printf("%s; MandelFill runs the %s lanes\n", ProcessorName().c_str(),
                dib::LanesPathName(dib::BestLanesPath()));
    std::printf("320 x 200 surface, median of %d alternated rounds\n", rounds);
    const TView views[] = {
        {"default view", -2, -1, 1, 1},
        {"zoom 2", -1.25, -0.5, 0.25, 0.5},
        {"seahorse valley", -0.76, 0.09, -0.74, 0.11},
        {"tiny at the boundary", -0.7436443870371510, 0.1318254042053300, -0.7436433870371510,
         0.1318264042053300},
    };
    const dib::TLanesPath paths[] = {dib::TLanesPath::Avx512, dib::TLanesPath::Avx2,
                                     dib::TLanesPath::Generic};
    for (const TView& v : views) {
        for (dib::TLanesPath path : paths) {
            if (dib::LanesPathRuns(path)) CompareFills(v, path, rounds, 1);
        }
        CompareFills(v, dib::BestLanesPath(), rounds, 0);
    }

    ViewerWindow form;
    form.show();
    for (int i = 0; i < 10; ++i) form.showNextFrame();
    std::vector<double> frameMs;
    for (int i = 0; i < 20 * rounds; ++i) {
        const auto t = Clock::now();
        form.showNextFrame();
        frameMs.push_back(Ms(t));
    }
    std::printf("torus frame (transform, shade, show 224 x 224): %.3f ms\n", Median(frameMs));
    form.close();
}
