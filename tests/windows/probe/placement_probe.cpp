// Loads the main window's placement as tethrakit.exe does, for the Wine test, from a window of
// 640 x 480 at 10,20 with an 8-point font, and prints what the window would take:
//   LEFT TOP WIDTH HEIGHT FONTSIZE
//   SCREEN LEFT TOP WIDTH HEIGHT     (the box around every monitor)
#include <windows.h>

#include <cstdio>

#include "winui/Placement.h"

int wmain() {
    const winui::Placement current{{10, 20, 650, 500}, true, L"Tahoma", -11};
    const winui::Placement p = winui::LoadPlacement(current);
    std::printf("%ld %ld %ld %ld %d\n", p.bounds.left, p.bounds.top, p.bounds.right - p.bounds.left,
                p.bounds.bottom - p.bounds.top, p.fontSize);
    std::printf("SCREEN %d %d %d %d\n", GetSystemMetrics(SM_XVIRTUALSCREEN),
                GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
                GetSystemMetrics(SM_CYVIRTUALSCREEN));
    return 0;
}
