// The hidden viewer of tethrakit.exe under Wine: what its window shows, read back from the
// window's device context by viewer_probe.exe, is byte for byte what the shared renderer makes
// here for the same view, the Mandelbrot picture and the torus alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "mandel/DIB.h"
#include "mandel/MandelPlane.h"
#include "mandel/Torus.h"
#include "tests/windows/Subprocess.h"
#include "tests/windows/WinePrefix.h"

namespace {

namespace fs = std::filesystem;

// The surface as a display shows it: top-down rows of blue, green, red and one unused byte.
std::string Shown(const dib::TDIB8& surface) {
    const int w = surface.GetWidth(), h = surface.GetHeight();
    std::string bytes;
    for (int row = h - 1; row >= 0; --row) {
        for (int x = 0; x < w; ++x) {
            const dib::TRGBQuad& c =
                surface.GetHeader().bmiColors[surface.GetBits()[std::size_t(row) * w + x]];
            bytes += {char(c.rgbBlue), char(c.rgbGreen), char(c.rgbRed), 0};
        }
    }
    return bytes;
}

std::string Picture(const dib::TMandelPlane& plane) {
    dib::TDIB8 surface;
    surface.SetWidth(dib::kMandelWidth);
    surface.SetHeight(dib::kMandelHeight);
    dib::SetMandelColors(surface);
    dib::MandelFill(surface, plane.X1, plane.Y1, plane.X2, plane.Y2);
    return Shown(surface);
}

std::string FirstTorusFrame() {
    dib::TDIB8 surface;
    dib::TTransMat mat;
    dib::PrepareTorusSurface(surface);
    dib::BuildTorus();
    dib::DrawTorusFrame(surface, mat);
    return Shown(surface);
}

// The unused byte of each pixel is whatever the display leaves there.
std::string Grabbed(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 0;
    return bytes;
}

std::string ViewText(const dib::TMandelPlane& p) {
    char text[160];
    std::snprintf(text, sizeof text, "%.17g %.17g %.17g %.17g", p.X1, p.Y1, p.X2, p.Y2);
    return text;
}

// The lines of one kind, without the kind.
std::vector<std::string> Facts(const std::string& out, const std::string& kind) {
    std::vector<std::string> facts;
    std::istringstream lines(Lines(out));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(kind + " ", 0) == 0) facts.push_back(line.substr(kind.size() + 1));
    return facts;
}

// Opened, zoomed twice by its button, zoomed to a dragged rectangle, closed and opened again
// (the torus starts over, the view stays), reset: each picture equals the renderer's.
TEST(WineViewer, ShowsTheRenderersBytes) {
    if (!fs::exists(VIEWER_PROBE_EXE))
        GTEST_FAIL() << "viewer_probe.exe was not built: the mingw-w64 cross compiler "
                        "(g++-mingw-w64-x86-64-posix) was missing when this build was "
                        "configured; scripts/setup installs it";
    if (!getenv("DISPLAY")) GTEST_FAIL() << "no X server (tests/ui/run-under-xvfb gives one)";
    SharedPrefix();
    const fs::path folder = NewFolder("tethrakit-viewer");
    const RunResult r = RunProgram({kWine, VIEWER_PROBE_EXE, "Z:" + folder.string()}, folder);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    dib::TMandelPlane start, zoomed, dragged;
    zoomed.Zoom(2.0);
    zoomed.Zoom(2.0);
    dragged = zoomed;
    dragged.ZoomTo(dib::kMandelWidth, dib::kMandelHeight, 200, 150, 40, 30);
    const std::vector<std::string> views = Facts(r.out, "view");
    const std::vector<std::string> expected = {ViewText(start),   ViewText(start),
                                               ViewText(zoomed),  ViewText(dragged),
                                               ViewText(dragged), ViewText(start)};
    EXPECT_EQ(views, expected) << r.out;
    EXPECT_EQ(ViewText(zoomed), "-0.875 -0.25 -0.125 0.25");

    // Filled before the window was first shown; the seconds alone once zoomed.
    const std::vector<std::string> speeds = Facts(r.out, "speed");
    ASSERT_EQ(speeds.size(), 6u) << r.out;
    EXPECT_NE(speeds[0].find(" cycles per loop"), std::string::npos) << speeds[0];
    EXPECT_EQ(speeds[2].find("cycles"), std::string::npos) << speeds[2];
    EXPECT_EQ(speeds[2].back(), 's');
    EXPECT_NE(speeds[5].find(" cycles per loop"), std::string::npos) << speeds[5];

    EXPECT_EQ(Facts(r.out, "shown"), (std::vector<std::string>{"1 0", "0 0", "1 0"})) << r.out;

    const std::string torus = FirstTorusFrame();
    const std::string defaultPicture = Picture(start);
    const std::string draggedPicture = Picture(dragged);
    const struct {
        const char* file;
        const std::string& bytes;
    } pictures[] = {
        {"torus-first.bgra", torus},
        {"torus-again.bgra", torus},
        {"mandel-default.bgra", defaultPicture},
        {"mandel-zoom.bgra", Picture(zoomed)},
        {"mandel-drag.bgra", draggedPicture},
        {"mandel-kept.bgra", draggedPicture},
        {"mandel-reset.bgra", defaultPicture},
    };
    for (const auto& picture : pictures) {
        const std::string shown = Grabbed(folder / picture.file);
        ASSERT_EQ(shown.size(), picture.bytes.size()) << picture.file;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) differing += shown[i] != picture.bytes[i];
        EXPECT_EQ(differing, 0u) << picture.file;
    }
    // The first frame is the torus edge-on: red shades on white, not a blank surface.
    EXPECT_NE(torus, std::string(torus.size(), '\xff'));
    fs::remove_all(folder);
}

}  // namespace
