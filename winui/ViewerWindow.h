#pragma once
// The hidden viewer, "Easter Egg", in Win32: the Mandelbrot picture with Reset, Zoom and About
// and its speed line on the left, the spinning torus on the right, both drawn with GDI from
// the same 8-bit surfaces and renderer as the Qt viewer. Made hidden at start-up (its first
// render fills the speed line); shown modally by the two gestures; keeps its view between
// showings.
#include <windows.h>

#include <string>

#include "mandel/DIB.h"
#include "mandel/FillPool.h"
#include "mandel/MandelPlane.h"
#include "winui/Handles.h"

namespace winui {

class ViewerWindow {
  public:
    static constexpr const wchar_t* kClassName = L"TethraKitViewer";
    static constexpr const wchar_t* kViewClassName = L"TethraKitMandelbrotView";
    // The torus's place in the window, and the picture's in its view.
    static constexpr POINT kTorusAt{328, 8};

    explicit ViewerWindow(HINSTANCE instance);
    ~ViewerWindow();
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    HWND Window() const { return window_; }
    HWND View() const { return view_; }
    // Shows the window over `owner`, which it disables, until the user closes it.
    void ShowModal(HWND owner);
    // Shows it and starts the torus from its first frame; Close hides it and stops.
    void Open();
    void Close();
    bool Animating() const { return animating_; }
    void StopAnimation();
    // One frame of the torus, drawn at once.
    void NextFrame();

    const dib::TMandelPlane& Plane() const { return plane_; }
    const std::wstring& SpeedText() const { return speed_; }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT OnMessage(UINT message, WPARAM w, LPARAM l);
    LRESULT OnViewMessage(UINT message, WPARAM w, LPARAM l);
    void CreateControls();
    void Recalc();
    void PaintView(HDC dc);
    void PaintTorus(HDC dc);

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HWND view_ = nullptr;
    HWND speedLabel_ = nullptr;
    OwnedFont font_;
    OwnedFont smallFont_;

    dib::TFillPool pool_{0, dib::TFillPool::TPriority::Render};
    dib::TDIB8 picture_;
    dib::TMandelPlane plane_;
    std::wstring speed_;
    int processorSpeed_ = 0;
    bool dragging_ = false;
    bool bandShown_ = false;
    POINT dragStart_{}, band_{};

    dib::TDIB8 torus_;
    dib::TTransMat mat_;
    bool animating_ = false;
};

}  // namespace winui
