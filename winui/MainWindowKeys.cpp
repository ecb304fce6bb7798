// The main window's focus moved by keys, as a dialog moves it: the tool bar's controls and the
// two panes in one ring.
#include <windows.h>

#include <commctrl.h>

#include <array>

#include "winui/MainWindow.h"
#include "winui/Menus.h"
#include "winui/Resource.h"

namespace winui {

bool MainWindow::MoveFocusByKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || (message.wParam != VK_TAB && message.wParam != VK_F6))
        return false;
    if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
    const HWND focus = GetFocus();
    // A name being edited in the list keeps its keys; an open drop-down list closes first.
    if (focus && GetParent(focus) == list_) return false;
    if (SendMessageW(portList_, CB_GETDROPPEDSTATE, 0, 0) ||
        SendMessageW(speedList_, CB_GETDROPPEDSTATE, 0, 0))
        return false;
    const std::array<HWND, 5> ring = {portList_, toolBar_, speedList_, tree_, list_};
    std::size_t at = ring.size();
    for (std::size_t i = 0; i < ring.size(); ++i)
        if (focus == ring[i] || (focus && IsChild(ring[i], focus) && ring[i] != toolBar_)) at = i;
    const bool backwards = GetKeyState(VK_SHIFT) < 0;
    const std::size_t count = ring.size();
    std::size_t next = at == count ? (backwards ? count - 1 : 0) : at;
    for (std::size_t tried = 0; tried < count; ++tried) {
        if (at != count || tried > 0)
            next = backwards ? (next + count - 1) % count : (next + 1) % count;
        const HWND stop = ring[next];
        if (IsWindowVisible(stop) && IsWindowEnabled(stop) &&
            (stop != toolBar_ || IsWindowVisible(toolBar_))) {
            FocusStop(stop);
            return true;
        }
    }
    return true;
}

void MainWindow::FocusStop(HWND stop) {
    if (!stop) stop = IsWindowEnabled(list_) ? list_ : portList_;
    const int reconnect = static_cast<int>(
        SendMessageW(toolBar_, TB_COMMANDTOINDEX, CommandId(kalix::window::Command::Reconnect), 0));
    // The tool bar takes the focus on its Reconnect button: Enter or Space presses it.
    SendMessageW(toolBar_, TB_SETHOTITEM, stop == toolBar_ ? reconnect : -1, 0);
    SetFocus(stop);
}

}  // namespace winui
