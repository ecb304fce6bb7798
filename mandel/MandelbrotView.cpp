/*
 * Keeps a rectangle of the plane and an 8-bit surface, and shows the surface on a widget. Reset,
 * Zoom, SetCoord, Resize and a finished drag change the rectangle or the size and then go through
 * Recalc, which fills the surface, builds the speed text, calls OnRecalc and repaints. paintEvent
 * only copies the finished surface, so moving a rubber band costs no render. Mouse events go to a
 * handler if one is set, otherwise to the ZoomMouse methods.
 */
#include "mandel/MandelbrotView.h"

#include <QDateTime>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "mandel/DIBPainter.h"
#include "mandel/MandelPlane.h"
#include "mandel/ThreadPriority.h"

namespace {

constexpr int kSurfaceWidth = dib::kMandelWidth;
constexpr int kSurfaceHeight = dib::kMandelHeight;
// The smallest surface worth rendering, either way.
constexpr int kMinRenderSize = 10;

// The local date and time in days since 30 December 1899, to the millisecond.
double LocalNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 ms = now.toMSecsSinceEpoch() + qint64(now.offsetFromUtc()) * 1000;
    constexpr qint64 kMsPerDay = 86400000;
    constexpr qint64 kEpochDays = 25569;  // 1899-12-30 to 1970-01-01
    qint64 days = ms / kMsPerDay, rest = ms % kMsPerDay;
    // Division truncates toward zero, so times before 1970 need a step back: ms = -1 gives day 0,
    // rest -1, which becomes day -1, rest 86399999.
    if (rest < 0) --days, rest += kMsPerDay;
    return double(days + kEpochDays) + double(rest) / double(kMsPerDay);
}

int CounterFrequency() {
    using period = std::chrono::steady_clock::period;
    const auto frequency = static_cast<uint64_t>(period::den / period::num);
    return static_cast<int>(static_cast<uint32_t>(frequency));
}

}  // namespace

QString FloatToStr(long double Value) {
    // The shared text with a point, then the locale's own decimal separator.
    return QString::fromStdString(dib::FloatToText(Value, '.'))
        .replace('.', QLocale().decimalPoint());
}

QString MandelSpeedText(double T1, double T2, bool DefaultView, int ProcesseurSpd) {
    return QString::fromStdString(dib::SpeedText(T1, T2, DefaultView, ProcesseurSpd, '.'))
        .replace('.', QLocale().decimalPoint());
}

// Size, colours and counter frequency must be in place before Reset, because Reset renders at once
// and passes the frequency to the speed text.
MandelbrotView::MandelbrotView() : QWidget(nullptr), Surface(std::make_unique<dib::TDIB8>()) {
    Surface->SetWidth(kSurfaceWidth);
    Surface->SetHeight(kSurfaceHeight);
    setGeometry(0, 0, kSurfaceWidth, kSurfaceHeight);
    ProcesseurSpd = CounterFrequency();
    dib::SetMandelColors(*Surface);
    Reset();
}

MandelbrotView::~MandelbrotView() = default;

void MandelbrotView::Reset() {
    Dragging = false;
    BandShown = false;
    Plane.Reset();
    DragStartX = DragEndX = DragStartY = DragEndY = -1;
    Recalc();
}

void MandelbrotView::Zoom(double Factor) {
    Dragging = false;
    BandShown = false;
    Plane.Zoom(Factor);
    Recalc();
}

// Each accepted index costs a full render, so setting all four bounds renders four times; an
// unknown index changes nothing.
void MandelbrotView::SetCoord(int Index, double Value) {
    switch (Index) {
        case 0:
            Plane.X1 = Value;
            break;
        case 1:
            Plane.Y1 = Value;
            break;
        case 2:
            Plane.X2 = Value;
            break;
        case 3:
            Plane.Y2 = Value;
            break;
        default:
            return;
    }
    Recalc();
}

void MandelbrotView::Recalc() {
    // On too small a surface SpdCalcul keeps its old text, and neither OnRecalc nor a repaint
    // follows.
    if (Surface->GetWidth() < kMinRenderSize || Surface->GetHeight() < kMinRenderSize) return;
    double t1, t2;
    {
        // Lives for this block only, so the old priority is back before the callback and the
        // painting; both clock readings fall inside it.
        const TRenderPriority priority;
        t1 = LocalNow();
        dib::MandelFill(Pool, *Surface, Plane.X1, Plane.Y1, Plane.X2, Plane.Y2);
        t2 = LocalNow();
    }
    SpdCalcul = MandelSpeedText(t1, t2, Plane.IsDefault(), ProcesseurSpd);
    if (OnRecalc) OnRecalc(this);
    Paint();
}

void MandelbrotView::PixelToPoint(int X, int Y, double& PX, double& PY) const {
    Plane.PixelToPoint(Surface->GetWidth(), Surface->GetHeight(), X, Y, PX, PY);
}

void MandelbrotView::Paint() {
    // The constructor renders before an owner has set a parent; that call ends here without
    // painting.
    if (parentWidget() == nullptr) return;
    repaint();
}

void MandelbrotView::Resize() {
    // Rounds the width down to a multiple of four: 322 becomes 320, and up to three columns at the
    // right edge stay uncovered.
    Surface->SetWidth(width() & ~3);
    Surface->SetHeight(height());
    Recalc();
}

void MandelbrotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TPainterDC dc(painter);
    Surface->ApplyPalette(dc);
    Surface->Draw(dc, 0, 0);
    if (Dragging && BandShown) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(Qt::black);
        painter.drawRect(QRect(QPoint(std::min(DragStartX, BandX), std::min(DragStartY, BandY)),
                               QPoint(std::max(DragStartX, BandX), std::max(DragStartY, BandY))));
        return;  // a rubber band is drawn over the picture, not a paint of the control
    }
    // Ended before the callback, since Qt allows one active painter per widget and the handler may
    // open its own.
    painter.end();
    if (OnPaint) OnPaint(this);
}

void MandelbrotView::resizeEvent(QResizeEvent*) {
    Resize();
}

void MandelbrotView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // A handler replaces the built-in zooming; it has to call ZoomMouseDown itself if a drag
    // should still start.
    if (OnMouseDown)
        OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
    else
        ZoomMouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void MandelbrotView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (OnMouseMove)
        OnMouseMove(this, event->modifiers(), p.x(), p.y());
    else
        ZoomMouseMove(event->modifiers(), p.x(), p.y());
}

void MandelbrotView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (OnMouseUp)
        OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
    else
        ZoomMouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

// The band appears with the first move, so a plain press draws nothing. The right button abandons
// a drag without a render.
void MandelbrotView::ZoomMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    if (Button == Qt::LeftButton) {
        DragStartX = X;
        DragStartY = Y;
        Dragging = true;
        BandShown = false;
    } else if (Button == Qt::RightButton) {
        Dragging = false;
        BandShown = false;
        repaint();  // wipes the rubber band
    }
}

void MandelbrotView::ZoomMouseMove(Qt::KeyboardModifiers, int X, int Y) {
    if (!Dragging) return;
    BandShown = true;
    BandX = X;
    BandY = Y;
    repaint();
}

void MandelbrotView::ZoomMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    if (!Dragging || Button != Qt::LeftButton) return;
    Dragging = false;
    BandShown = false;
    DragEndX = X;
    DragEndY = Y;
    // Orders the corners as bottom left and top right, with Y growing downward: a drag from (200,
    // 50) to (100, 150) becomes start (100, 150), end (200, 50).
    if (DragStartX > DragEndX) std::swap(DragStartX, DragEndX);
    if (DragStartY < DragEndY) std::swap(DragStartY, DragEndY);
    Plane.ZoomTo(Surface->GetWidth(), Surface->GetHeight(), DragStartX, DragStartY, DragEndX,
                 DragEndY);
    Recalc();
}
