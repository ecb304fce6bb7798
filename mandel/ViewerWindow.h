#pragma once
// The hidden viewer window, "Easter Egg": the Mandelbrot panel on the left, a red-shaded torus
// spinning on the right while the window is open.
#include <QDialog>
#include <QTimer>
#include <memory>

#include "mandel/DIB.h"
#include "mandel/MandelbrotPanel.h"

class ViewerWindow : public QDialog {
    Q_OBJECT
  public:
    explicit ViewerWindow(QWidget* parent = nullptr);
    ~ViewerWindow() override;

    // One frame of the torus: turn, shade back to front, show, advance the angles.
    void showNextFrame();
    void paintTorus();
    bool Animating() const { return FrameTimer.isActive(); }
    const dib::TDIB8& GetSurface() const { return *Surface; }

    MandelbrotPanel* panel;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void CreateTorusSurface();
    void startAnimation();
    void stopAnimation();

    std::unique_ptr<dib::TDIB8> Surface;
    std::unique_ptr<dib::TTransMat> Mat;
    QTimer FrameTimer;

    friend void DrawFace(dib::TFace& F);
};

// The one viewer window, set by the program block after creating it (and by the window itself).
extern ViewerWindow* TheViewer;

// The torus, shared with DrawFace: 100 vertices, 200 faces, and the current rotation angles.
extern dib::TVertex Vertices[100];
extern dib::TFace Faces[200];
extern long double AngleA, AngleB, AngleC;

// Shades one face into the viewer's torus surface.
void DrawFace(dib::TFace& F);
