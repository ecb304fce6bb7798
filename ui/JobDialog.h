#pragma once
// The progress of a whole job (a backup, a restore, a verify, a folder copy) in the backup
// layer's words (backup/JobText.h): what the job does, its bytes and time left, the object
// under way with its own bar, and Cancel. It stands on the screen for the whole job and serves
// as the server's transfer view meanwhile, so that the objects' transfers show inside it
// instead of in a dialog of their own each. Escape and the close box ask before cancelling.
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <functional>
#include <string>

#include "backup/JobProgress.h"
#include "link/TransferView.h"

class QLabel;
class QMessageBox;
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
    // While Escape's or the close box's question is up: "Continue" (the default) or "Cancel Job".
    QPointer<QMessageBox> cancelQuestion;

  public slots:
    void reject() override;  // Escape and the close box: asks first
    void cancelJob();        // the Cancel button: at once

  private:
    kalix::TXModemServer& server_;
    QEventLoop transfer_;
    bool cancelled_ = false;
};
