#pragma once
// The modal progress dialog that stands on the screen while a transfer thread runs. The link
// layer reaches it through ITransferView; the server owns it.
#include <QDialog>
#include <optional>
#include <stdexcept>
#include <string>

#include "link/TransferView.h"
#include "platform/Clock.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// A transfer that failed, with the failure text the link reported (calculator bytes, Latin-1).
// Unlike a command's connection error, it says nothing of the line itself.
class TTransferFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TransferDialog : public QDialog, public kalix::ITransferView {
    Q_OBJECT
  public:
    explicit TransferDialog(QWidget* parent = nullptr);
    ~TransferDialog() override;

    int ShowTransfer(const std::string& caption, bool showCancel) override;
    void UpdateProgress(const std::string& text, int kind, int position, int total) override;

    // The link's status and failure texts; during the blocks, how many have crossed.
    QLabel* statusLabel;
    // Bytes that have crossed, of how many, and the rate.
    QLabel* bytesLabel;
    QProgressBar* progressBar;
    QPushButton* cancelButton;
    QTimer* repaintTimer;

    // The last transfer's failure text as the link reported it (empty when none), and whether
    // the user ended it; a failure must not pass without a word.
    std::string failureText;
    bool cancelledByUser = false;

  public slots:
    void reject() override;  // Cancel, Escape and the close box: the cancel result

  private:
    void ShowBlocks(const std::string& text, int position, int total);
    void ShowAllThrough();
    QString RateText(qint64 bytes) const;

    // On the link's clock, like the blocks whose rate it gives.
    std::optional<platform::Clock::time_point> firstBlockAt_;
    // The direction as the link names it in its block reports: "sent" or "received".
    QString verb_;
    int total_ = 0;
};
