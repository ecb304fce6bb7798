#pragma once
// Owners for the GDI and shell handles the window makes: each is freed by its own function
// when its owner goes.
#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <type_traits>

namespace winui {

template <class Handle, auto Free>
struct HandleDeleter {
    void operator()(Handle handle) const { Free(handle); }
};

template <class Handle, auto Free>
using Owned = std::unique_ptr<std::remove_pointer_t<Handle>, HandleDeleter<Handle, Free>>;

inline void FreeGdiObject(HGDIOBJ object) {
    DeleteObject(object);
}
inline void FreeIcon(HICON icon) {
    DestroyIcon(icon);
}
inline void FreeImageList(HIMAGELIST list) {
    ImageList_Destroy(list);
}
inline void FreeMenu(HMENU menu) {
    DestroyMenu(menu);
}

using OwnedFont = Owned<HFONT, FreeGdiObject>;
using OwnedBitmap = Owned<HBITMAP, FreeGdiObject>;
using OwnedIcon = Owned<HICON, FreeIcon>;
using OwnedImageList = Owned<HIMAGELIST, FreeImageList>;
using OwnedMenu = Owned<HMENU, FreeMenu>;

// A window's device context, released when it goes out of scope.
class WindowDC {
  public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() { ReleaseDC(window_, dc_); }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    operator HDC() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

// BeginPaint and EndPaint around one WM_PAINT.
class PaintDC {
  public:
    explicit PaintDC(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
    ~PaintDC() { EndPaint(window_, &paint_); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    operator HDC() const { return dc_; }
    const RECT& Area() const { return paint_.rcPaint; }

  private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// Selects an object into a device context and puts the old one back.
class SelectedObject {
  public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~SelectedObject() { SelectObject(dc_, old_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace winui
