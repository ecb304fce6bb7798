// The hidden viewer of tethrakit.exe, driven through its own buttons and mouse messages, for
// the Wine test: what it puts in its window is read back from the window's device context and
// written as top-down 32-bit rows (blue, green, red, unused), one file a step, so that the
// test can hold it against the renderer's own bytes. Prints one fact a line:
//
//   viewer_probe OUTDIR
//
//   speed TEXT             the speed line after a render (the first before it was ever shown)
//   view X1 Y1 X2 Y2       the rectangle of the plane shown
//   shown VISIBLE ANIMATING
//   grab FILE              a picture written to OUTDIR/FILE
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "winui/ViewerWindow.h"
#include "winui/WideText.h"

namespace {

namespace fs = std::filesystem;
fs::path out;

void Pump() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Grab(HWND window, int x, int y, int width, int height, const char* file) {
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    const HDC dc = GetDC(window);
    const HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, dc, x, y, SRCCOPY);
    GdiFlush();
    std::ofstream(out / file, std::ios::binary)
        .write(static_cast<const char*>(bits), std::streamsize(width) * height * 4);
    SelectObject(memory, previous);
    DeleteObject(section);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    std::printf("grab %s\n", file);
}

void Facts(const winui::ViewerWindow& viewer) {
    const dib::TMandelPlane& p = viewer.Plane();
    std::printf("speed %s\n", winui::Utf8(viewer.SpeedText()).c_str());
    std::printf("view %.17g %.17g %.17g %.17g\n", p.X1, p.Y1, p.X2, p.Y2);
}

void Click(const winui::ViewerWindow& viewer, const wchar_t* caption) {
    const HWND button = FindWindowExW(viewer.Window(), nullptr, L"BUTTON", caption);
    SendMessageW(button, BM_CLICK, 0, 0);
    Pump();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 1;
    out = argv[1];
    setvbuf(stdout, nullptr, _IONBF, 0);
    winui::ViewerWindow viewer(GetModuleHandleW(nullptr));
    Facts(viewer);

    const auto torus = [&](const char* file) {
        viewer.Open();
        viewer.StopAnimation();  // one frame at a time from here
        Pump();
        viewer.NextFrame();
        std::printf("shown %d %d\n", IsWindowVisible(viewer.Window()) ? 1 : 0,
                    viewer.Animating() ? 1 : 0);
        Grab(viewer.Window(), winui::ViewerWindow::kTorusAt.x, winui::ViewerWindow::kTorusAt.y, 224,
             224, file);
    };
    const auto view = [&](const char* file) {
        Grab(viewer.View(), 0, 0, 320, 200, file);
        Facts(viewer);
    };

    torus("torus-first.bgra");
    view("mandel-default.bgra");
    Click(viewer, L"Zoom");
    Click(viewer, L"Zoom");
    view("mandel-zoom.bgra");
    // A rectangle dragged from lower right to upper left.
    SendMessageW(viewer.View(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150));
    SendMessageW(viewer.View(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 90));
    SendMessageW(viewer.View(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 30));
    SendMessageW(viewer.View(), WM_LBUTTONUP, 0, MAKELPARAM(40, 30));
    Pump();
    view("mandel-drag.bgra");

    SendMessageW(viewer.Window(), WM_CLOSE, 0, 0);
    std::printf("shown %d %d\n", IsWindowVisible(viewer.Window()) ? 1 : 0,
                viewer.Animating() ? 1 : 0);
    // Shown again: the torus starts over, the picture keeps its view.
    torus("torus-again.bgra");
    view("mandel-kept.bgra");
    Click(viewer, L"Reset");
    view("mandel-reset.bgra");
    viewer.Close();
    return 0;
}
