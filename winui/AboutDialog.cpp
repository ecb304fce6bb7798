// The About box; H then a double-click on the picture opens the hidden viewer.
#include "winui/DialogPlacement.h"
#include "winui/Dialogs.h"
#include "winui/KitText.h"
#include "winui/Resource.h"

namespace winui {
namespace {

// Lives on ShowAboutDialog's stack and is reached through DWLP_USER, so the pointer is good only
// while the modal box is up.
struct AboutData {
    std::function<void()> openViewer;
    bool eggArmed = false;
};

INT_PTR CALLBACK AboutProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, l);
        SetDlgItemTextW(dialog, IDC_VERSION, kKitVersion);
        WidenToCaption(dialog);
        return TRUE;
    }
    // Messages that come before WM_INITDIALOG, such as WM_SETFONT, find no data yet and get the
    // default handling.
    auto* data = reinterpret_cast<AboutData*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!data) return FALSE;
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(w) == IDC_PICTURE && HIWORD(w) == STN_DBLCLK) {
                const bool armed = data->eggArmed;
                // Cleared on every double-click, and before the viewer opens, so each opening
                // takes a new H. Other keys in between do not clear it.
                data->eggArmed = false;
                if (armed && data->openViewer) data->openViewer();
                return TRUE;
            }
            if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) EndDialog(dialog, IDOK);
            return TRUE;
        default:
            return FALSE;
    }
}

// The box sees every key first, as a form with key preview: a dialog's keys otherwise go to
// its focused control.
HHOOK keyHook = nullptr;
HWND aboutBox = nullptr;

LRESULT CALLBACK KeyHook(int code, WPARAM w, LPARAM l) {
    // The top bit of l is 0 for a press and 1 for a release: 0x00230001 counts as pressed,
    // 0xC0230001 does not.
    const bool pressed = (static_cast<DWORD>(l) & 0x80000000u) == 0;
    if (code == HC_ACTION && w == 'H' && pressed && aboutBox && GetForegroundWindow() == aboutBox) {
        auto* data = reinterpret_cast<AboutData*>(GetWindowLongPtrW(aboutBox, DWLP_USER));
        if (data) data->eggArmed = true;
    }
    return CallNextHookEx(keyHook, code, w, l);
}

INT_PTR CALLBACK AboutOuterProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    // A hook procedure gets no context of its own, so the handle is kept here for KeyHook while
    // the box exists.
    if (message == WM_INITDIALOG) aboutBox = dialog;
    if (message == WM_DESTROY) aboutBox = nullptr;
    return AboutProcedure(dialog, message, w, l);
}

}  // namespace

void ShowAboutDialog(HINSTANCE instance, HWND owner, std::function<void()> openViewer) {
    AboutData data{std::move(openViewer)};
    // Hooks this thread's keys only. If it fails, the box still works but H goes unseen.
    keyHook = SetWindowsHookExW(WH_KEYBOARD, KeyHook, nullptr, GetCurrentThreadId());
    DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_ABOUT), owner, AboutOuterProcedure,
                    reinterpret_cast<LPARAM>(&data));
    if (keyHook) UnhookWindowsHookEx(keyHook);
    keyHook = nullptr;
}

}  // namespace winui
