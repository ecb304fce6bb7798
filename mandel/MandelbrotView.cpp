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
#include "mandel/ThreadPriority.h"

namespace {

constexpr int kSurfaceWidth = 320;
constexpr int kSurfaceHeight = 200;
// The smallest surface worth rendering, either way.
constexpr int kMinRenderSize = 10;
// The speed line's cycles figure divides by this fixed count, not by one taken in the render.
constexpr long double kLoopCount = 1943345;

// The local date and time in days since 30 December 1899, to the millisecond.
double LocalNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 ms = now.toMSecsSinceEpoch() + qint64(now.offsetFromUtc()) * 1000;
    constexpr qint64 kMsPerDay = 86400000;
    constexpr qint64 kEpochDays = 25569;  // 1899-12-30 to 1970-01-01
    qint64 days = ms / kMsPerDay, rest = ms % kMsPerDay;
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
    if (Value == 0) return QStringLiteral("0");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14Le", Value);  // d.dddddddddddddde[+-]X
    QString text = QString::fromLatin1(buffer);
    const bool negative = text.startsWith('-');
    if (negative) text.remove(0, 1);
    const int ePos = text.indexOf('e');
    const int exponent = text.mid(ePos + 1).toInt();
    QString digits = text.left(ePos).remove('.');
    while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);
    const QString point = QLocale().decimalPoint();
    QString result;
    if (exponent < -5 || exponent >= 15) {
        result = digits.left(1);
        if (digits.size() > 1) result += point + digits.mid(1);
        result += 'E' + QString::number(exponent);
    } else if (exponent < 0) {
        result = '0' + point + QString(-exponent - 1, '0') + digits;
    } else if (digits.size() <= exponent + 1) {
        result = digits + QString(exponent + 1 - digits.size(), '0');
    } else {
        result = digits.left(exponent + 1) + point + digits.mid(exponent + 1);
    }
    return negative ? '-' + result : result;
}

QString MandelSpeedText(double T1, double T2, bool DefaultView, int ProcesseurSpd) {
    const long double elapsed = static_cast<long double>(T2 - T1);
    QString text = FloatToStr(elapsed * 3600 * 24).left(7) + "s";
    if (DefaultView) {
        const long double cycles = elapsed * (ProcesseurSpd / kLoopCount) * 3600 * 24;
        text += " " + FloatToStr(cycles).left(5) + " cycles per loop";
    }
    return text;
}

MandelbrotView::MandelbrotView() : QWidget(nullptr), Surface(std::make_unique<dib::TDIB8>()) {
    Surface->SetWidth(kSurfaceWidth);
    Surface->SetHeight(kSurfaceHeight);
    setGeometry(0, 0, kSurfaceWidth, kSurfaceHeight);
    ProcesseurSpd = CounterFrequency();
    for (int i = 10; i <= 19; ++i) Surface->SetColor(i, uint32_t(i - 10) * 25);
    for (int i = 20; i <= 59; ++i) Surface->SetColor(i, (uint32_t(i - 20) * 6) << 8);
    for (int i = 60; i <= 110; ++i) Surface->SetColor(i, (uint32_t(i - 60) * 5) << 16);
    Reset();
}

MandelbrotView::~MandelbrotView() = default;

void MandelbrotView::Reset() {
    Dragging = false;
    BandShown = false;
    X1 = -2;
    Y1 = -1;
    X2 = 1;
    Y2 = 1;
    DragStartX = DragEndX = DragStartY = DragEndY = -1;
    Recalc();
}

void MandelbrotView::Zoom(double Factor) {
    Dragging = false;
    BandShown = false;
    const double cx = (X2 + X1) / 2;
    const double cy = (Y2 + Y1) / 2;
    X1 = double((X1 - static_cast<long double>(cx)) / Factor + cx);
    Y1 = double((Y1 - static_cast<long double>(cy)) / Factor + cy);
    X2 = double((X2 - static_cast<long double>(cx)) / Factor + cx);
    Y2 = double((Y2 - static_cast<long double>(cy)) / Factor + cy);
    Recalc();
}

void MandelbrotView::SetCoord(int Index, double Value) {
    switch (Index) {
        case 0:
            X1 = Value;
            break;
        case 1:
            Y1 = Value;
            break;
        case 2:
            X2 = Value;
            break;
        case 3:
            Y2 = Value;
            break;
        default:
            return;
    }
    Recalc();
}

void MandelbrotView::Recalc() {
    if (Surface->GetWidth() < kMinRenderSize || Surface->GetHeight() < kMinRenderSize) return;
    double t1, t2;
    {
        const TRenderPriority priority;
        t1 = LocalNow();
        dib::MandelFill(*Surface, X1, Y1, X2, Y2);
        t2 = LocalNow();
    }
    SpdCalcul = MandelSpeedText(t1, t2, X1 == -2 && X2 == 1 && Y1 == -1 && Y2 == 1, ProcesseurSpd);
    if (OnRecalc) OnRecalc(this);
    Paint();
}

void MandelbrotView::PixelToPoint(int X, int Y, double& PX, double& PY) const {
    const double dx = X2 - X1, dy = Y2 - Y1;
    const int32_t W = Surface->GetWidth(), H = Surface->GetHeight();
    PX = double(static_cast<long double>(dx) / W * X + X1);
    PY = double(static_cast<long double>(dy) / H * (H - Y - 1) + Y1);
}

void MandelbrotView::Paint() {
    if (parentWidget() == nullptr) return;
    repaint();
}

void MandelbrotView::Resize() {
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
    painter.end();
    if (OnPaint) OnPaint(this);
}

void MandelbrotView::resizeEvent(QResizeEvent*) {
    Resize();
}

void MandelbrotView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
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
    if (DragStartX > DragEndX) std::swap(DragStartX, DragEndX);
    if (DragStartY < DragEndY) std::swap(DragStartY, DragEndY);
    // Both corners are taken from the view the drag was made on.
    double x1, y1, x2, y2;
    PixelToPoint(DragStartX, DragStartY, x1, y1);
    PixelToPoint(DragEndX, DragEndY, x2, y2);
    X1 = x1;
    Y1 = y1;
    X2 = x2;
    Y2 = y2;
    Recalc();
}
