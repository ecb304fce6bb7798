#pragma once
// Every dialog and message box of the window's thread opens centred over the window that owns
// it, inside that window's monitor, rather than in the middle of the screen where a small
// window may be far away; and a dialog whose caption would be cut grows to show it.
#include <windows.h>

namespace winui {

// For the life of this object, on the calling thread.
class DialogPlacement {
  public:
    DialogPlacement();
    ~DialogPlacement();
    DialogPlacement(const DialogPlacement&) = delete;
    DialogPlacement& operator=(const DialogPlacement&) = delete;

  private:
    HHOOK hook_ = nullptr;
};

// Centres `window` over `owner`, kept inside the work area of the owner's monitor.
void CentreOver(HWND window, HWND owner);

// Widens `dialog` until its caption shows whole, moving its controls so that they stay centred.
void WidenToCaption(HWND dialog);

}  // namespace winui
