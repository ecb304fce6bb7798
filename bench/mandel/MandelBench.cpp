// Times the fast Mandelbrot fill against the straightforward loop, side by side in one run, and
// one frame of the spinning torus. Run by hand: bench_mandel [rounds]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "mandel/DIB.h"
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

struct TView {
    const char* name;
    double x1, y1, x2, y2;
};

// Alternates the two fills so that both see the same load of the machine.
void CompareFills(const TView& view, int rounds, int threads) {
    dib::MandelFillThreads = threads;
    dib::TDIB8 fast, loop;
    for (auto* s : {&fast, &loop}) {
        s->SetWidth(320);
        s->SetHeight(200);
    }
    std::vector<double> loopMs, fastMs, loopCpu, fastCpu;
    for (int i = 0; i < rounds; ++i) {
        auto t = Clock::now();
        double c = CpuMs();
        dib::MandelFillReference(loop, view.x1, view.y1, view.x2, view.y2);
        loopMs.push_back(Ms(t));
        loopCpu.push_back(CpuMs() - c);
        t = Clock::now();
        c = CpuMs();
        dib::MandelFill(fast, view.x1, view.y1, view.x2, view.y2);
        fastMs.push_back(Ms(t));
        fastCpu.push_back(CpuMs() - c);
    }
    const bool same = std::memcmp(fast.GetBits(), loop.GetBits(), 320 * 200) == 0;
    const double l = Median(loopMs), f = Median(fastMs);
    std::printf("%-22s %-9s loop %8.3f ms  fast %8.3f ms  ratio %6.2f  %s\n", view.name,
                threads == 1 ? "1 thread" : "threads", l, f, l / f,
                same ? "identical" : "DIFFERENT");
    if (threads == 1) {
        const double lc = Median(loopCpu), fc = Median(fastCpu);
        std::printf("%-22s %-9s loop %8.3f ms  fast %8.3f ms  ratio %6.2f  (processor time)\n", "",
                    "1 thread", lc, fc, lc / fc);
    }
    dib::MandelFillThreads = 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;

    std::printf("320 x 200 surface, median of %d rounds\n", rounds);
    const TView views[] = {
        {"default view", -2, -1, 1, 1},
        {"zoom 2", -1.25, -0.5, 0.25, 0.5},
        {"seahorse valley", -0.76, 0.09, -0.74, 0.11},
        {"tiny at the boundary", -0.7436443870371510, 0.1318254042053300, -0.7436433870371510,
         0.1318264042053300},
    };
    for (const TView& v : views) {
        CompareFills(v, rounds, 0);
        CompareFills(v, rounds, 1);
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
