// The main window's jobs on the backup layer: the whole calculator into a PC folder and back,
// each under the job's progress dialog.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>

#include "backup/Backup.h"
#include "link/CalcObject.h"
#include "link/Server.h"
#include "ui/ErrorReport.h"
#include "ui/JobDialog.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowBusy.h"

std::vector<std::string> MainWindow::ShownFolderPath() const {
    std::vector<std::string> path;
    for (const QTreeWidgetItem* node = directoryTree->currentItem(); node && node->parent();
         node = node->parent())
        path.insert(path.begin(), ObjectOf(node)->Name);
    return path;
}

bool MainWindow::RunJob(const QString& title, const std::function<void(JobDialog&)>& job) {
    JobDialog dialog(*server_, title, this);
    dialog.Run([&] { job(dialog); });
    return !dialog.Cancelled();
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
    TBusy busy(*this);
    kalix::backup::TJobResult result;
    const bool whole = RunJob("Backing Up", [&](JobDialog& dialog) {
        kalix::backup::TBackupOptions options;
        options.destination = QFile::encodeName(folder).toStdString();
        result = kalix::backup::RunBackup(*server_, options, &dialog);
    });
    if (!whole || result.cancelled) {
        ShowState("Back up cancelled: the folder holds the objects that arrived whole");
        return;
    }
    ShowState(QString("Backed up %1 objects (%2 fetched, %3 unchanged)")
                  .arg(result.objects)
                  .arg(result.transferred)
                  .arg(result.unchanged));
}

void MainWindow::restore() {
    const QString folder = ChooseFolder("Restore the Calculator from a Backup Folder");
    if (folder.isEmpty()) return;
    if (!QFile::exists(QDir(folder).filePath(kalix::backup::kManifestName)))
        ui::Refuse("\u201C" + QDir::toNativeSeparators(folder) +
                   "\u201D holds no backup: its manifest is missing");
    TBusy busy(*this);
    kalix::backup::TJobResult result;
    // The listings shown are read again afterwards, whatever the job changed.
    TFinally reread([this] { refreshTimer->start(); });
    const bool whole = RunJob("Restoring", [&](JobDialog& dialog) {
        kalix::backup::TRestoreOptions options;
        options.source = QFile::encodeName(folder).toStdString();
        result = kalix::backup::RunRestore(*server_, options, &dialog);
    });
    if (!whole || result.cancelled) {
        ShowState("Restore cancelled");
        return;
    }
    ShowState(QString("Restored %1 objects").arg(result.transferred));
}
