#pragma once
// TForm3: the About box, with the kit's version and one of the two ways to the hidden viewer.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TForm3 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm3(QWidget* parent = nullptr);

    bool EggArmed = false;

    QFrame* Panel1;
    QLabel* Label1;
    QLabel* Image1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* Button1;

    void FormCreate();
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void Image1DblClick();

  protected:
    // The box sees every key before its controls do.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The small picture of the calculator in the About box (25 x 54 pixels).
QPixmap CalculatorPicture();
