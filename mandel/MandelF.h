#pragma once
// The hidden viewer window, "Easter Egg": the Mandelbrot panel on the left, a red-shaded torus
// spinning on the right while the window is open.
#include <QDialog>
#include <QTimer>
#include <memory>

#include "mandel/DIB.h"
#include "mandel/Mandel.h"

class TForm8 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm8(QWidget* parent = nullptr);
    ~TForm8() override;

    // One frame of the torus: turn, shade back to front, show, advance the angles.
    void ApplicationIdle();
    void FormPaint();
    bool Animating() const { return FrameTimer.isActive(); }
    const dib::TDIB8& GetSurface() const { return *Surface; }

    TMandelPannel* MandelPannel1;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void FormCreate();
    void FormShow();
    void FormClose();

    std::unique_ptr<dib::TDIB8> Surface;
    std::unique_ptr<dib::TTransMat> Mat;
    QTimer FrameTimer;

    friend void DrawFace(dib::TFace& F);
};

// The one viewer window, set by the program block after creating it (and by the window itself).
extern TForm8* Form8;

// The torus, shared with DrawFace: 100 vertices, 200 faces, and the current rotation angles.
extern dib::TVertex Vertices[100];
extern dib::TFace Faces[200];
extern long double AngleA, AngleB, AngleC;

// Shades one face into the viewer's torus surface.
void DrawFace(dib::TFace& F);
