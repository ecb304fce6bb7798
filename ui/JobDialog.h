#pragma once
// The progress of a whole job (a backup, a restore, a folder copy): objects i of N, bytes, the
// time left, the object under way with its own bar, and Cancel. It stands on the screen for the
// whole job and serves as the server's transfer view meanwhile, so that the objects' transfers
// show inside it instead of in a dialog of their own each.
#include <QDialog>
#include <QEventLoop>
#include <functional>
#include <string>

#include "backup/JobProgress.h"
#include "link/TransferView.h"

class QLabel;
class QProgressBar;
class QPushButton;
namespace kalix {
class TXModemServer;
}

class JobDialog : public QDialog, public kalix::ITransferView, public kalix::backup::IJobProgress {
    Q_OBJECT
  public:
    JobDialog(kalix::TXModemServer& server, const QString& title, QWidget* parent);
    ~JobDialog() override;

    // Shows the dialog and runs `job` with it as the server's transfer view; the server's own
    // view comes back afterwards, also when the job raises.
    void Run(const std::function<void()>& job);
    bool Cancelled() const { return cancelled_; }

    int ShowTransfer(const std::string& caption, bool showCancel) override;
    void UpdateProgress(const std::string& text, int kind, int position, int total) override;
    void JobProgress(const kalix::backup::TJobProgress& progress) override;
    bool CancelRequested() override { return cancelled_; }

    QLabel* jobLabel;
    QLabel* jobBytesLabel;
    QProgressBar* jobBar;
    QLabel* objectLabel;
    QProgressBar* objectBar;
    QPushButton* cancelButton;

  public slots:
    void reject() override;  // Cancel, Escape and the close box end the job

  private:
    kalix::TXModemServer& server_;
    QEventLoop transfer_;
    bool cancelled_ = false;
};
