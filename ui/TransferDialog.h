#pragma once
// The progress of one transfer: its caption, the link's status texts, blocks and bytes that have
// crossed with the rate, and Cancel. The window shows it without waiting when the session
// reports a transfer's start and feeds it the session's reports; it hides at the transfer's end.
#include <QDialog>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "session/Session.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TransferDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TransferDialog(QWidget* parent = nullptr);
    ~TransferDialog() override;

    // Shows the dialog, empty, for a transfer that starts; it does not wait.
    void Begin(const std::string& caption, bool showCancel = true);
    // One report of the transfer (its kind: rkError, rkStatus, rkProgress, rkDone); rkDone
    // closes the dialog. Reports while it is hidden change nothing.
    void UpdateProgress(const kalix::session::TransferReport& report);
    // The transfer has ended, however: the dialog goes if it is still there.
    void End();

    // The link's status and failure texts; during the blocks, how many have crossed.
    QLabel* statusLabel;
    // Bytes that have crossed, of how many, and the rate.
    QLabel* bytesLabel;
    QProgressBar* progressBar;
    QPushButton* cancelButton;
    QTimer* repaintTimer;

    // Whether the user ended the last transfer.
    bool cancelledByUser = false;

  signals:
    // Cancel, Escape or the close box: the transfer is to stop.
    void CancelRequested();

  public slots:
    void reject() override;

  private:
    void ShowBlocks(kalix::session::TransferDirection direction, int position, int total);
    void ShowAllThrough();
    QString RateText(qint64 bytes) const;

    // The rate is reckoned on the transfers' clock.
    std::optional<platform::Clock::time_point> firstBlockAt_;
    // The direction of the blocks, as the report says it: "sent" or "received".
    QString verb_;
    int total_ = 0;
    bool failed_ = false;  // the link reported a failure of this transfer
};
