// The program block of tethrakit.exe: the Win32 window over the calculator session.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "winui/DialogPlacement.h"
#include "winui/KitText.h"
#include "winui/MainWindow.h"

namespace {

// Turns the command line into options, then runs the window's message loop on a single thread that
// has OLE initialised. A wrong option or a help request ends the program before any window exists.
// Otherwise common controls, OLE and the window class are set up before the window, and OLE is
// shut down after it is gone.
constexpr const wchar_t* kUsage =
    L"Usage: tethrakit.exe [--port PORT]\n\n"
    L"  --port PORT   connect to the serial port PORT (COM3, say) instead of looking for the "
    L"calculator on every port\n"
    L"  --help   show this text\n\n"
    L"Device Manager lists the COM ports under \"Ports (COM & LPT)\"; a USB serial adapter "
    L"appears there once its maker's driver is installed. A port that another program holds "
    L"cannot be opened until that program lets it go.";

// The options, or nothing after a wrong one or --help (either has been shown); `status` is then
// the program's exit status.
bool ReadOptions(winui::StartOptions& options, int& status) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    // If the command line cannot be split, the program starts with the default options.
    if (!arguments) return true;
    bool ok = true;
    for (int i = 1; i < count && ok; ++i) {
        const std::wstring argument = arguments[i];
        if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
            MessageBoxW(nullptr, kUsage, winui::kTitle, MB_ICONINFORMATION | MB_OK);
            status = 0;
            ok = false;
        } else if (argument == L"--port" && i + 1 < count) {
            // The increment consumes the value, so the loop doesn't read it as an option; a later
            // port replaces an earlier one.
            options.port = arguments[++i];
        } else if (argument.rfind(L"--port=", 0) == 0) {
            // Skips the seven characters of the prefix: --port=COM3 gives COM3.
            options.port = argument.substr(7);
        } else {
            // A bare --port gets here only as the last argument, with no value after it.
            const std::wstring text = (argument == L"--port" ? std::wstring(L"--port needs a PORT")
                                                             : L"Unknown option " + argument) +
                                      L"\n\n" + kUsage;
            MessageBoxW(nullptr, text.c_str(), winui::kTitle, MB_ICONERROR | MB_OK);
            status = 2;
            ok = false;
        }
    }
    // The array and its strings are one allocation, so this single call frees both, once the loop
    // has finished reading them.
    LocalFree(arguments);
    return ok;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    winui::StartOptions options;
    if (int status = 0; !ReadOptions(options, status)) return status;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES |
                                                       ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                       ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // Drag and drop and the clipboard need OLE on this thread.
    if (FAILED(OleInitialize(nullptr))) return 1;
    winui::MainWindow::Register(instance);
    // Stays 1 if the window cannot be created.
    int status = 1;
    {
        // The inner block destroys the window first, then this object, both before
        // OleUninitialize.
        const winui::DialogPlacement placement;
        winui::MainWindow window(instance, options);
        if (window.Window()) {
            MSG message{};
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                // A true result means the message is already handled and must not be dispatched
                // again.
                if (window.PreTranslate(message)) continue;
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            status = static_cast<int>(message.wParam);
        }
    }
    OleUninitialize();
    return status;
}
