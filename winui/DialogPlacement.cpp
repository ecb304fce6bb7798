/*
 * Centres dialogs over their owners through a hook on the calling thread, and widens a dialog to
 * fit its caption. While a DialogPlacement lives, PlaceOnActivate sees each window about to be
 * activated there and passes an owned dialog to CentreOver on its first activation. WidenToCaption
 * is separate from the hook and is called for one dialog.
 */
#include "winui/DialogPlacement.h"

#include <algorithm>
#include <string>

namespace winui {

namespace {

// Set on a dialog once it has been placed: a later activation (the user came back to it after
// moving it) leaves it where it is.
constexpr const wchar_t* kPlacedProperty = L"TethraKitPlaced";

// The class #32770 is the system's own for dialogs, message boxes included. A longer class name is
// cut to 15 characters and cannot match.
bool IsDialog(HWND window) {
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    return std::wstring(name) == L"#32770";
}

LRESULT CALLBACK PlaceOnActivate(int code, WPARAM w, LPARAM l) {
    if (code == HCBT_ACTIVATE) {
        const auto window = reinterpret_cast<HWND>(w);
        const HWND owner = GetWindow(window, GW_OWNER);
        if (owner && IsDialog(window) && !GetPropW(window, kPlacedProperty)) {
            SetPropW(window, kPlacedProperty, reinterpret_cast<HANDLE>(1));
            CentreOver(window, owner);
        }
    }
    return CallNextHookEx(nullptr, code, w, l);
}

}  // namespace

// No module handle is needed, because the hook covers one thread of this process and its procedure
// lies in the process's own code.
DialogPlacement::DialogPlacement()
    : hook_(SetWindowsHookExW(WH_CBT, PlaceOnActivate, nullptr, GetCurrentThreadId())) {}

DialogPlacement::~DialogPlacement() {
    if (hook_) UnhookWindowsHookEx(hook_);
}

void CentreOver(HWND window, HWND owner) {
    RECT box{}, over{};
    GetWindowRect(window, &box);
    GetWindowRect(owner, &over);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& area = monitor.rcWork;
    const LONG width = box.right - box.left, height = box.bottom - box.top;
    LONG left = (over.left + over.right - width) / 2, top = (over.top + over.bottom - height) / 2;
    // Right and bottom are corrected before left and top, so a window larger than the work area
    // keeps its top left corner in view. With an area of 0 to 1000, an owner from 900 to 1100 and
    // a width of 300, left starts at 850 and becomes 700.
    if (left + width > area.right) left = area.right - width;
    if (top + height > area.bottom) top = area.bottom - height;
    if (left < area.left) left = area.left;
    if (top < area.top) top = area.top;
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WidenToCaption(HWND dialog) {
    const UINT dpi = GetDpiForWindow(dialog);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return;
    const HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    const int length = GetWindowTextLengthW(dialog);
    // One character more than the length, for the terminating null that GetWindowTextW writes; the
    // resize then removes it.
    std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(dialog, caption.data(), length + 1);
    caption.resize(static_cast<std::size_t>(length));
    const HDC dc = GetDC(dialog);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE text{};
    GetTextExtentPoint32W(dc, caption.c_str(), length, &text);
    // The font must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    DeleteObject(font);
    // Beside the text: the window's borders, the caption's icon where it has one, the close
    // button, and a margin on either side.
    const int frame = GetSystemMetricsForDpi(SM_CXFIXEDFRAME, dpi) * 2 +
                      GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi) * 2;
    const int buttons =
        GetSystemMetricsForDpi(SM_CXSIZE, dpi) + GetSystemMetricsForDpi(SM_CXSMICON, dpi);
    const int margin = MulDiv(16, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
    const int needed = text.cx + frame + buttons + margin;
    RECT box{};
    GetWindowRect(dialog, &box);
    const int growth = needed - (box.right - box.left);
    if (growth <= 0) return;
    SetWindowPos(dialog, nullptr, 0, 0, box.right - box.left + growth, box.bottom - box.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        // SetWindowPos takes a child's place in its parent's client coordinates, while
        // GetWindowRect gives screen ones.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        // Half the growth keeps the controls centred: a dialog 40 pixels wider moves each child 20
        // to the right.
        SetWindowPos(child, nullptr, r.left + growth / 2, r.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace winui
