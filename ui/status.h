#pragma once
// TForm6: the modal progress dialog that stands on the screen while a transfer thread runs.
// The link layer reaches it through ITransferView; the server owns it.
#include <QDialog>

#include "link/TransferView.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TForm6 : public QDialog, public kalix::ITransferView {
    Q_OBJECT
  public:
    explicit TForm6(QWidget* parent = nullptr);
    ~TForm6() override;

    int ShowTransfer(const std::string& caption, bool showCancel) override;
    void UpdateProgress(const std::string& text, int kind, int position, int total) override;

    QLabel* Label1;
    QProgressBar* ProgressBar2;
    QPushButton* BitBtn1;
    QTimer* Timer1;

  public slots:
    void reject() override;  // Cancel, Escape and the close box: the cancel result

  private:
    void Timer1Timer();
};
