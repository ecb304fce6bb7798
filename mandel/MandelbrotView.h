#pragma once
// A control that shows the Mandelbrot set over a rectangle of the plane, renders again whenever
// the rectangle or its size changes, zooms by a dragged rectangle and times each render.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "mandel/DIB.h"
#include "mandel/FillPool.h"
#include "mandel/MandelPlane.h"

class MandelbrotView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double X1 READ GetX1 WRITE SetX1)
    Q_PROPERTY(double Y1 READ GetY1 WRITE SetY1)
    Q_PROPERTY(double X2 READ GetX2 WRITE SetX2)
    Q_PROPERTY(double Y2 READ GetY2 WRITE SetY2)
    Q_PROPERTY(int ProcesseurSpd READ GetProcesseurSpd WRITE SetProcesseurSpd)
    Q_PROPERTY(QString SpdCalcul MEMBER SpdCalcul)

  public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TMouseEvent = std::function<void(QObject* Sender, Qt::MouseButton Button,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;
    using TMouseMoveEvent =
        std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;

    // The control starts without a parent; its owner gives it one. Renders the default view.
    MandelbrotView();
    ~MandelbrotView() override;

    void Reset();
    void Zoom(double Factor);
    void Recalc();
    void Paint();
    void Resize();
    virtual void ZoomMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void ZoomMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void ZoomMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    // The point of the plane shown at surface pixel (X, Y), Y counted from the top.
    virtual void PixelToPoint(int X, int Y, double& PX, double& PY) const;

    double GetX1() const { return Plane.X1; }
    double GetY1() const { return Plane.Y1; }
    double GetX2() const { return Plane.X2; }
    double GetY2() const { return Plane.Y2; }
    // Index 0 = X1, 1 = Y1, 2 = X2, 3 = Y2; renders at once.
    void SetCoord(int Index, double Value);
    void SetX1(double Value) { SetCoord(0, Value); }
    void SetY1(double Value) { SetCoord(1, Value); }
    void SetX2(double Value) { SetCoord(2, Value); }
    void SetY2(double Value) { SetCoord(3, Value); }
    int GetProcesseurSpd() const { return ProcesseurSpd; }
    void SetProcesseurSpd(int) {}  // the frequency is the machine's, not a setting
    bool IsDragging() const { return Dragging; }
    const dib::TDIB8& GetSurface() const { return *Surface; }

    QString SpdCalcul;
    TNotifyEvent OnPaint;
    TNotifyEvent OnRecalc;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    dib::TMandelPlane Plane;
    int DragStartX = -1, DragEndX = -1, DragStartY = -1, DragEndY = -1;
    std::unique_ptr<dib::TDIB8> Surface;
    // The threads that share every render, kept for the control's life.
    dib::TFillPool Pool{0, dib::TFillPool::TPriority::Render};
    int ProcesseurSpd = 0;
    bool Dragging = false;
    // The rubber band's moving corner, shown while dragging once the mouse has moved.
    bool BandShown = false;
    int BandX = 0, BandY = 0;
};

// The text of a render timed from T1 to T2 (local time in days): the seconds, and for the
// default view the cycles per loop derived from the counter frequency.
QString MandelSpeedText(double T1, double T2, bool DefaultView, int ProcesseurSpd);
// A number as the shortest general text of at most 15 significant digits.
QString FloatToStr(long double Value);
