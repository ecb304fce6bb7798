#pragma once
// The progress of a whole job (a backup, a restore, a verify, a folder copy) in the backup
// layer's words (backup/JobText.h): what the job does, its bytes and time left, the object
// under way with its own bar, and Cancel. It stands on the screen for the whole job, shown
// without waiting; the window feeds it the session's reports, so that the objects' transfers
// show inside it instead of in a dialog of their own each. Escape and the close box leave the
// asking to the window core.
#include <QDialog>
#include <string>

#include "backup/JobProgress.h"

class QLabel;
class QProgressBar;
class QPushButton;

class JobDialog : public QDialog {
    Q_OBJECT
  public:
    JobDialog(const QString& title, QWidget* parent);
    ~JobDialog() override;

    // Shows the dialog for the job that starts.
    void Start();
    bool Cancelled() const { return cancelled_; }

    // The session's reports while the job runs: an object's transfer and its reports (kinds of
    // link/Blocks.h), and the whole job's progress. The lines come from the job, which knows
    // which object a report belongs to; the transfer's own texts would name the object before
    // or after it.
    void TransferStarted(const std::string& caption);
    void UpdateProgress(const std::string& text, int kind, int position, int total);
    void JobProgress(const kalix::backup::TJobProgress& progress);

    QLabel* jobLabel;
    QLabel* jobBytesLabel;
    QProgressBar* jobBar;
    QLabel* objectLabel;
    QProgressBar* objectBar;
    QPushButton* cancelButton;

  signals:
    // The Cancel button: the job is to end.
    void CancelRequested();
    // Escape or the close box, pressed to close a menu as often as to stop a job of minutes:
    // whether it ends is asked first.
    void CancelAsked();

  public slots:
    void reject() override;  // Escape and the close box
    void cancelJob();        // the Cancel button

  private:
    bool cancelled_ = false;
};
