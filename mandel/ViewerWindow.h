#pragma once
// The hidden viewer window, "Easter Egg": the Mandelbrot panel on the left, a red-shaded torus
// spinning on the right while the window is open.
#include <QDialog>
#include <QTimer>
#include <memory>

#include "mandel/DIB.h"
#include "mandel/MandelbrotPanel.h"
#include "mandel/Torus.h"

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
};

// The one viewer window, set by the program block after creating it (and by the window itself).
extern ViewerWindow* TheViewer;
