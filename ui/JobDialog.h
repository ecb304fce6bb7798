#pragma once
// The progress of a whole job (a backup, a restore, a folder copy): objects i of N, bytes, the
// time left, the object under way with its own bar, and Cancel. It stands on the screen for the
// whole job, shown without waiting; the window feeds it the session's reports, so that the
// objects' transfers show inside it instead of in a dialog of their own each.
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
    // link/Blocks.h), and the whole job's progress.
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
    // Cancel, Escape or the close box: the job is to end.
    void CancelRequested();

  public slots:
    void reject() override;  // Cancel, Escape and the close box end the job

  private:
    bool cancelled_ = false;
};
