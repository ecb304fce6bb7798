/*
 * Draws a Mandelbrot picture that can be zoomed with the mouse, beside an animated torus, in a
 * window that runs its own modal loop. The constructor creates the hidden window and renders the
 * first picture; ShowModal then shows it and pumps messages until it is hidden again. Timer ticks
 * lead to NextFrame, while the buttons and drags in the child view change plane_ and call Recalc,
 * which renders, times and repaints. Closing only hides the window, so one object can be shown
 * many times.
 */
#include "winui/ViewerWindow.h"

#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "mandel/ThreadPriority.h"
#include "mandel/Torus.h"
#include "winui/GdiDeviceContext.h"
#include "winui/WideText.h"

namespace winui {
namespace {

constexpr UINT_PTR kFrameTimer = 1;
// Pause between frames; frames follow one another as long as the window is open.
constexpr UINT kFramePauseMs = 10;
// The ids must stay consecutive and in the order of kCaptions, because CreateControls numbers the
// buttons kResetId + i.
constexpr int kResetId = 101, kZoomId = 102, kAboutId = 103;
constexpr const wchar_t* kCaptions[] = {L"Reset", L"Zoom", L"About"};

constexpr const wchar_t* kCredits =
    L"Mandelbrot drawer by the Ferrow Tethra Kit team.\r\n"
    L" Its drawing routine iterates in 80-bit floating point, proving its shortcuts exact.\r\n"
    L"Made with C++ and the Win32 API.\r\n"
    L"Write to tethrakit@example.com with your comments.\r\n"
    L"Use Drag&drop to zoom";

// The local date and time in days since 30 December 1899.
double LocalNow() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    FILETIME file{};
    SystemTimeToFileTime(&local, &file);
    // A FILETIME counts steps of 100 nanoseconds from 1601, so a day has 24 * 3600 * 10,000,000 of
    // them. Whole days and the rest are split as integers before the conversion to double: noon on
    // 30 December 1899 is day 109205 plus half a day and gives 0.5.
    const ULONGLONG ticks = (ULONGLONG(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    constexpr ULONGLONG kTicksPerDay = 864000000000ULL;
    constexpr double kDaysTo1899 = 109205;  // 1601-01-01 to 1899-12-30
    return double(ticks / kTicksPerDay) - kDaysTo1899 +
           double(ticks % kTicksPerDay) / double(kTicksPerDay);
}

int CounterFrequency() {
    using period = std::chrono::steady_clock::period;
    // The clock's period is a fraction of a second, so its inverse is the ticks per second: a
    // nanosecond period gives 1,000,000,000, which still fits an int.
    const auto frequency = static_cast<uint64_t>(period::den / period::num);
    return static_cast<int>(static_cast<uint32_t>(frequency));
}

char DecimalPoint() {
    wchar_t text[8] = L".";
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, text, 8);
    // Only the first character counts, and one outside ASCII falls back to a point because the
    // result is a single char.
    return text[0] > 0 && text[0] < 128 ? static_cast<char>(text[0]) : '.';
}

void Register(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HBRUSH background) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    // The class outlives the window that first needed it, so a second ViewerWindow finds it
    // registered and must not register it again.
    if (GetClassInfoExW(instance, name, &type)) return;
    type.lpfnWndProc = procedure;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = background;
    type.lpszClassName = name;
    RegisterClassExW(&type);
}

}  // namespace

// The order matters: the picture needs its size and colours before Recalc fills it, and
// CreateWindowExW runs WM_CREATE before it returns, so the view and the speed label exist by then.
// The RECT is the wanted client area, which AdjustWindowRectEx grows by caption and border.
ViewerWindow::ViewerWindow(HINSTANCE instance) : instance_(instance) {
    Register(instance, kClassName, Procedure, GetSysColorBrush(COLOR_BTNFACE));
    Register(instance, kViewClassName, ViewProcedure, nullptr);
    picture_.SetWidth(dib::kMandelWidth);
    picture_.SetHeight(dib::kMandelHeight);
    dib::SetMandelColors(picture_);
    processorSpeed_ = CounterFrequency();
    dib::PrepareTorusSurface(torus_);

    constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    constexpr DWORD extended = WS_EX_DLGMODALFRAME;
    RECT frame{0, 0, 560, 237};
    AdjustWindowRectEx(&frame, style, FALSE, extended);
    window_ = CreateWindowExW(extended, kClassName, L"Easter Egg", style, 317, 96,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              instance, this);
    // The first render, before the window is ever seen: it fills the speed line.
    plane_.Reset();
    Recalc();
}

ViewerWindow::~ViewerWindow() {
    if (window_) DestroyWindow(window_);
}

void ViewerWindow::CreateControls() {
    // Controls use a font without owning it, so both are kept in members for as long as the
    // controls need them.
    font_.reset(CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif"));
    // One point smaller: 7 points at the design's 96 dots per inch.
    smallFont_.reset(CreateFontW(-9, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif"));
    // Passing `this` lets ViewProcedure find the object when WM_NCCREATE arrives.
    view_ = CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 1, 1, dib::kMandelWidth,
                            dib::kMandelHeight, window_, nullptr, instance_, this);
    speedLabel_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_CENTER, 1, 225, 320,
                                  12, window_, nullptr, instance_, nullptr);
    SendMessageW(speedLabel_, WM_SETFONT, reinterpret_cast<WPARAM>(smallFont_.get()), FALSE);
    // The buttons start at x = 10, 122 and 234 and get the ids 101, 102 and 103.
    for (int i = 0; i < 3; ++i) {
        HWND button = CreateWindowExW(
            0, L"BUTTON", kCaptions[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
            10 + 112 * i, 205, 75, 15, window_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kResetId + i)), instance_, nullptr);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    }
}

// Disabling the owner is what makes the window modal, and the nested loop keeps the caller
// waiting. A call while the window is already visible returns at once, so loops don't stack up.
void ViewerWindow::ShowModal(HWND owner) {
    if (IsWindowVisible(window_)) return;
    // For a top-level window this index sets the owner, which keeps the viewer above it.
    SetWindowLongPtrW(window_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    if (owner) EnableWindow(owner, FALSE);
    Open();
    MSG message{};
    while (IsWindowVisible(window_)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
        if (got <= 0) {
            // The quit belongs to the loop outside.
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
            Close();
            break;
        }
        // Handles Tab between the buttons and turns Esc into an IDCANCEL command, which OnMessage
        // answers with Close.
        if (IsDialogMessageW(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Reached however the loop ended, so the owner never stays disabled.
    if (owner) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
}

void ViewerWindow::Open() {
    // The torus is built before the timer starts, so the first tick finds it ready.
    dib::BuildTorus();
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    UpdateWindow(window_);
    animating_ = SetTimer(window_, kFrameTimer, kFramePauseMs, nullptr) != 0;
}

void ViewerWindow::Close() {
    StopAnimation();
    ShowWindow(window_, SW_HIDE);
}

// May be called when no timer runs: both Close and WM_DESTROY come through here.
void ViewerWindow::StopAnimation() {
    KillTimer(window_, kFrameTimer);
    animating_ = false;
}

void ViewerWindow::NextFrame() {
    // The frame is drawn into torus_ first and then copied straight to the window. Nothing is
    // invalidated, so the rest of the window isn't redrawn at each tick, and WM_PAINT can show the
    // latest frame again from torus_.
    dib::DrawTorusFrame(torus_, mat_);
    const HDC dc = GetDC(window_);
    PaintTorus(dc);
    ReleaseDC(window_, dc);
}

void ViewerWindow::Recalc() {
    double t1 = 0, t2 = 0;
    {
        // The block ties this object's lifetime to the timed render, leaving the text and the
        // painting outside it.
        const TRenderPriority priority;
        t1 = LocalNow();
        dib::MandelFill(pool_, picture_, plane_.X1, plane_.Y1, plane_.X2, plane_.Y2);
        t2 = LocalNow();
    }
    // Both times are in days, so a render of one second makes a difference of 1/86400.
    speed_ = Wide(dib::SpeedText(t1, t2, plane_.IsDefault(), processorSpeed_, DecimalPoint()));
    SetWindowTextW(speedLabel_, speed_.c_str());
    InvalidateRect(view_, nullptr, FALSE);
    // Paints now instead of when the message queue runs empty, so picture and speed line change
    // together.
    UpdateWindow(view_);
}

void ViewerWindow::PaintView(HDC dc) {
    GdiDeviceContext device(dc);
    picture_.ApplyPalette(device);
    picture_.Draw(device, 0, 0);
    if (!dragging_ || !bandShown_) return;
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // The corners are sorted because a drag can go in any direction, and 1 is added because
    // Rectangle leaves out its right and bottom edges. A drag from (40, 30) to (10, 20) calls
    // Rectangle with 10, 20, 41, 31 and so covers both end points.
    Rectangle(dc, std::min(dragStart_.x, band_.x), std::min(dragStart_.y, band_.y),
              std::max(dragStart_.x, band_.x) + 1, std::max(dragStart_.y, band_.y) + 1);
    // The device context gets its old objects back before it is released.
    SelectObject(dc, brush);
    SelectObject(dc, pen);
}

void ViewerWindow::PaintTorus(HDC dc) {
    GdiDeviceContext device(dc);
    torus_.Draw(device, kTorusAt.x, kTorusAt.y);
}

LRESULT CALLBACK ViewerWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<ViewerWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        // CreateWindowExW hasn't returned yet, but WM_CREATE follows soon and OnMessage already
        // uses window_. Messages that come before WM_NCCREATE find no object and get the default
        // handling.
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<ViewerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->OnMessage(message, w, l) : DefWindowProcW(window, message, w, l);
}

LRESULT ViewerWindow::OnMessage(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_CREATE:
            CreateControls();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            const HDC dc = BeginPaint(window_, &paint);
            RECT panel{0, 0, 322, 240};
            DrawEdge(dc, &panel, BDR_RAISEDINNER, BF_RECT);
            PaintTorus(dc);
            EndPaint(window_, &paint);
            return 0;
        }
        case WM_TIMER:
            if (w == kFrameTimer) NextFrame();
            return 0;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case kResetId:
                    // A drag in progress was measured on the old picture, so it is dropped before
                    // the plane changes.
                    dragging_ = bandShown_ = false;
                    plane_.Reset();
                    Recalc();
                    return 0;
                case kZoomId:
                    dragging_ = bandShown_ = false;
                    plane_.Zoom(2.0);
                    Recalc();
                    return 0;
                case kAboutId:
                    MessageBoxW(window_, kCredits, L"About", MB_OK);
                    return 0;
                case IDCANCEL:
                    Close();
                    return 0;
                default:
                    return 0;
            }
        case WM_CLOSE:
            Close();
            return 0;
        case WM_DESTROY:
            // Windows destroys an owned window together with its owner, so this can come before
            // the destructor; clearing window_ keeps that from destroying a dead handle.
            StopAnimation();
            window_ = nullptr;
            return 0;
        default:
            return DefWindowProcW(window_, message, w, l);
    }
}

LRESULT CALLBACK ViewerWindow::ViewProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<ViewerWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        self->view_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<ViewerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->OnViewMessage(message, w, l) : DefWindowProcW(window, message, w, l);
}

LRESULT ViewerWindow::OnViewMessage(UINT message, WPARAM w, LPARAM l) {
    // These macros keep the sign: while the mouse is captured it can be left of or above the view,
    // as at x = -5. The point has meaning only for the mouse messages below.
    const POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            const HDC dc = BeginPaint(view_, &paint);
            PaintView(dc);
            EndPaint(view_, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the picture covers it all
        case WM_LBUTTONDOWN:
            dragStart_ = at;
            dragging_ = true;
            bandShown_ = false;
            // Capture brings the button's release here even when it happens outside the view.
            SetCapture(view_);
            return 0;
        case WM_RBUTTONDOWN:
            dragging_ = bandShown_ = false;
            if (GetCapture() == view_) ReleaseCapture();
            InvalidateRect(view_, nullptr, FALSE);  // wipes the rubber band
            return 0;
        case WM_MOUSEMOVE:
            if (!dragging_) return 0;
            bandShown_ = true;
            band_ = at;
            // Moves that come faster than painting are merged, as WM_PAINT waits until the queue
            // has nothing else.
            InvalidateRect(view_, nullptr, FALSE);
            return 0;
        case WM_LBUTTONUP:
            if (!dragging_) return 0;
            // The flags go first because ReleaseCapture sends WM_CAPTURECHANGED before it returns,
            // and that case would otherwise treat the finished drag as broken off.
            dragging_ = bandShown_ = false;
            if (GetCapture() == view_) ReleaseCapture();
            plane_.ZoomTo(picture_.GetWidth(), picture_.GetHeight(), dragStart_.x, dragStart_.y,
                          at.x, at.y);
            Recalc();
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the mouse, so the release may never arrive here: the drag is
            // given up and the band wiped without zooming.
            if (dragging_ && reinterpret_cast<HWND>(l) != view_) {
                dragging_ = bandShown_ = false;
                InvalidateRect(view_, nullptr, FALSE);
            }
            return 0;
        default:
            return DefWindowProcW(view_, message, w, l);
    }
}

}  // namespace winui
