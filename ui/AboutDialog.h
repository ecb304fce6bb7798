#pragma once
// The About box, with the kit's version and one of the two ways to the hidden viewer.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // An H was pressed since the box opened: a double click on the picture opens the viewer.
    bool viewerArmed = false;

    QFrame* creditsFrame;
    QLabel* creditsLabel;
    QLabel* pictureLabel;
    QLabel* versionCaption;
    QLabel* versionLabel;
    QPushButton* closeButton;

    void onKey(int key, Qt::KeyboardModifiers shift);
    void onPictureDoubleClicked();

  protected:
    // The box sees every key before its controls do.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The small picture of the calculator in the About box (25 x 54 pixels).
QPixmap CalculatorPicture();
