// The main window's jobs on the backup layer: the whole calculator into a PC folder and back,
// each under the job's progress dialog.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTreeWidget>

#include "backup/Backup.h"
#include "ui/ErrorReport.h"
#include "ui/JobDialog.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowOperation.h"

namespace session = kalix::session;

void MainWindow::RunJob(const QString& title, const StartJob& start,
                        std::function<void(JobResult&)> done,
                        std::function<void(const Error&)> failed) {
    auto* dialog = new JobDialog(title, this);
    jobDialog_ = dialog;
    connect(dialog, &JobDialog::CancelRequested, this, [this] { running_.Cancel(); });
    const auto close = [this, dialog] {
        if (jobDialog_ == dialog) jobDialog_ = nullptr;
        dialog->hide();
        dialog->deleteLater();
    };
    dialog->Start();
    running_ = start(Ended<JobResult>(
        [close, done](JobResult& result) {
            close();
            if (done) done(result);
        },
        [close, failed](const Error& error) {
            close();
            if (failed) failed(error);
        }));
}

QString MainWindow::ChooseFolder(const QString& caption) {
    // Qt's own dialog: the same on every desktop, and driven by keys like the rest.
    QFileDialog dialog(this, caption,
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog.setObjectName("folderDialog");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void MainWindow::backUp() {
    const QString folder = ChooseFolder("Back Up the Calculator into a Folder");
    if (folder.isEmpty()) return;
    kalix::backup::TBackupOptions options;
    options.destination = QFile::encodeName(folder).toStdString();
    RunJob(
        "Backing Up",
        [this, options](session::Callback<JobResult> ended) {
            return session_->Backup(options, std::move(ended));
        },
        [this](JobResult& result) {
            ShowState(QString("Backed up %1 objects (%2 fetched, %3 unchanged)")
                          .arg(result.objects)
                          .arg(result.transferred)
                          .arg(result.unchanged));
        },
        [this](const Error& error) {
            if (error.Kind() == session::ErrorKind::Cancelled)
                ShowState("Back up cancelled: the folder holds the objects that arrived whole");
        });
}

void MainWindow::restore() {
    const QString folder = ChooseFolder("Restore the Calculator from a Backup Folder");
    if (folder.isEmpty()) return;
    if (!QFile::exists(QDir(folder).filePath(kalix::backup::kManifestName)))
        ui::Refuse("\u201C" + QDir::toNativeSeparators(folder) +
                   "\u201D holds no backup: its manifest is missing");
    kalix::backup::TRestoreOptions options;
    options.source = QFile::encodeName(folder).toStdString();
    // The folder shown is read again afterwards, whatever the job changed; the job's outcome
    // stays in the status bar.
    const auto listAgain = [this](const QString& outcome) {
        ShowState(outcome);
        if (!connected_ || !shownFolder) return;
        ReadFolder(*shownFolder, session::Freshness::Fresh, [this, outcome] {
            ShowState(outcome);
            ReadFreeMemory();
        });
    };
    RunJob(
        "Restoring",
        [this, options](session::Callback<JobResult> ended) {
            return session_->Restore(options, std::move(ended));
        },
        [listAgain](JobResult& result) {
            listAgain(QString("Restored %1 objects").arg(result.transferred));
        },
        [this, listAgain](const Error& error) {
            listAgain(error.Kind() == session::ErrorKind::Cancelled ? QString("Restore cancelled")
                                                                    : StatusText(0));
        });
}
