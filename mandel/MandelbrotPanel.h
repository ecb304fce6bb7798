#pragma once
// The Mandelbrot view with its speed line and three buttons: Reset, Zoom and About.
#include <QFrame>

class MandelbrotView;
class QLabel;
class QPushButton;

class MandelbrotPanel : public QFrame {
    Q_OBJECT
  public:
    explicit MandelbrotPanel(QWidget* Owner = nullptr);
    ~MandelbrotPanel() override;

    void showSpeed();
    void showCredits();

    MandelbrotView* view;
    QLabel* speedLabel;
    QPushButton* resetButton;
    QPushButton* zoomButton;
    QPushButton* aboutButton;
};

// The credit text that "About" shows, lines joined by carriage return and line feed.
extern const char* const MandelCredits;
