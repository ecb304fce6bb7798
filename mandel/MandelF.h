#pragma once
// The hidden viewer window: the Mandelbrot panel on the left, a spinning torus on the right.
#include <QDialog>

class TForm8 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm8(QWidget* parent = nullptr);
    ~TForm8() override;
};

// The one viewer window, set by the program block after creating it.
extern TForm8* Form8;
