// tethrakit.exe's class-set window on its own, for the Wine test: it sends files to every
// calculator of the ports given at once, each on a session of its own, and prints each row as
// the window shows it once all have ended, then whether its Close let every line go.
//
//   classset_probe PORT[,PORT...] FILE...
//
//   row LABEL<TAB>STATE<TAB>PROGRESS<TAB>RESULT
//   summary TEXT
//   closed
// Exit 1 when the rows did not all end within a minute.
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "session/Seats.h"
#include "winui/ClassSetWindow.h"
#include "winui/Resource.h"
#include "winui/WideText.h"

namespace {

void Print(const std::wstring& text) {
    std::fputs(winui::Utf8(text).c_str(), stdout);
}

std::wstring Cell(HWND list, int row, int column) {
    wchar_t text[512] = L"";
    ListView_GetItemText(list, row, column, text, 512);
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 1;
    setvbuf(stdout, nullptr, _IONBF, 0);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    std::vector<std::string> ports;
    std::istringstream list(winui::Utf8(argv[1]));
    for (std::string port; std::getline(list, port, ',');) ports.push_back(port);
    winui::ClassSetJob job;
    for (int i = 2; i < argc; ++i) job.files.push_back(winui::Utf8(argv[i]));

    bool closed = false;
    winui::ClassSetWindow window(GetModuleHandleW(nullptr), nullptr, job,
                                 kalix::session::SeatsOf(ports, kalix::session::SeatLabels()),
                                 kalix::session::kDefaultSpeed, [&] { closed = true; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
    while (!window.Finished() && std::chrono::steady_clock::now() < until) {
        MSG message{};
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
        if (window.IsDialogMessage(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    KillTimer(nullptr, timer);
    const HWND rows = GetDlgItem(window.Window(), IDC_CLASS_LIST);
    for (int row = 0; row < ListView_GetItemCount(rows); ++row)
        Print(L"row " + Cell(rows, row, 0) + L"\t" + Cell(rows, row, 1) + L"\t" +
              Cell(rows, row, 2) + L"\t" + Cell(rows, row, 3) + L"\n");
    wchar_t summary[512] = L"";
    GetDlgItemTextW(window.Window(), IDC_CLASS_SUMMARY, summary, 512);
    Print(std::wstring(L"summary ") + summary + L"\n");
    SendMessageW(window.Window(), WM_CLOSE, 0, 0);
    if (closed) Print(L"closed\n");
    return window.Finished() ? 0 : 1;
}
