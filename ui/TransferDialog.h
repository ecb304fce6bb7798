#pragma once
// The modal progress dialog that stands on the screen while a transfer thread runs. The link
// layer reaches it through ITransferView; the server owns it.
#include <QDialog>

#include "link/TransferView.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TransferDialog : public QDialog, public kalix::ITransferView {
    Q_OBJECT
  public:
    explicit TransferDialog(QWidget* parent = nullptr);
    ~TransferDialog() override;

    int ShowTransfer(const std::string& caption, bool showCancel) override;
    void UpdateProgress(const std::string& text, int kind, int position, int total) override;

    QLabel* statusLabel;
    QProgressBar* progressBar;
    QPushButton* cancelButton;
    QTimer* repaintTimer;

  public slots:
    void reject() override;  // Cancel, Escape and the close box: the cancel result
};
