// Times the fast Mandelbrot fill against the straightforward loop on the default view.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "DIB.h"

int main() {
    dib::TDIB8 fast, reference;
    for (auto* s : {&fast, &reference}) {
        s->SetWidth(320);
        s->SetHeight(200);
    }
    using clock = std::chrono::steady_clock;
    auto time = [](auto&& f) {
        double best = 1e9;
        for (int i = 0; i < 20; ++i) {
            const auto t0 = clock::now();
            f();
            best = std::min(best,
                            std::chrono::duration<double, std::milli>(clock::now() - t0).count());
        }
        return best;
    };
    const double tr = time([&] { dib::MandelFillReference(reference, -2, -1, 1, 1); });
    const double tf = time([&] { dib::MandelFill(fast, -2, -1, 1, 1); });
    const bool same = std::memcmp(fast.GetBits(), reference.GetBits(), 320 * 200) == 0;
    std::printf("reference %.3f ms  fast %.3f ms  ratio %.2f  identical %s\n", tr, tf, tr / tf,
                same ? "yes" : "NO");
}
