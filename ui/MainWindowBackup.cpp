// The main window's jobs on the backup layer: the whole calculator into a PC folder and back,
// each under the job's progress dialog.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>

#include "backup/Backup.h"
#include "ui/CopySettings.h"
#include "ui/ErrorReport.h"
#include "ui/JobDialog.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowOperation.h"

namespace session = kalix::session;

void MainWindow::RunJob(const QString& title, const StartJob& start,
                        std::function<void(JobResult&)> done,
                        std::function<void(const Error&)> failed) {
    // Its window comes with JobStarted, under this title.
    nextJobTitle_ = title;
    core_->RunJob(title.toStdString(), start, std::move(done), std::move(failed));
    nextJobTitle_.clear();
}

QString MainWindow::ChooseFolder(const QString& caption) {
    // Qt's own dialog: the same on every desktop, and driven by keys like the rest.
    // It opens in the last folder used, with nothing typed in.
    QFileDialog dialog(this, caption);
    dialog.setObjectName("folderDialog");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(lastPcFolder_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString chosen = dialog.selectedFiles().first();
    NoteLastFolder(chosen);
    return chosen;
}

void MainWindow::NoteLastFolder(const QString& path) {
    // However it was chosen, picked or typed: the folder itself, or the one that holds it.
    const QFileInfo chosen(path);
    lastPcFolder_ = chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath();
    ui::StoreLastPcFolder(lastPcFolder_);
}

namespace {

// "Fetch All", or "Quick" for a folder that holds a backup already; nothing: cancelled.
std::optional<bool> AskQuick(QWidget* parent, const QString& folder) {
    QMessageBox box(QMessageBox::Question, "Back Up",
                    "\u201C" + QDir::toNativeSeparators(folder) +
                        "\u201D holds a backup already.\n\nFetch every object again, or only "
                        "those whose listed size or type changed? A quick backup keeps the "
                        "others without looking at their bytes: an object edited at the same "
                        "size keeps its old bytes in the backup.",
                    QMessageBox::NoButton, parent);
    box.setObjectName("quickQuestion");
    QPushButton* all = box.addButton("Fetch All", QMessageBox::AcceptRole);
    QPushButton* quick = box.addButton("Quick", QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(all);
    box.exec();
    if (box.clickedButton() == all) return false;
    if (box.clickedButton() == quick) return true;
    return std::nullopt;
}

// Replace All, Skip Existing or Cancel, for objects of a backup that the calculator holds.
std::optional<kalix::backup::TExisting> AskExisting(QWidget* parent,
                                                    const std::vector<std::string>& existing,
                                                    int objects) {
    QStringList names;
    for (std::size_t i = 0; i < existing.size() && i < 5; ++i)
        names.append(QString::fromStdString(existing[i]));
    if (existing.size() > 5) names.append(QString("and %1 more").arg(existing.size() - 5));
    QMessageBox box(QMessageBox::Question, "Restore",
                    QString("%1 of the backup's %2 objects are on the calculator already: %3.\n\n"
                            "Replace them with the backup's, or skip them and send the rest?")
                        .arg(existing.size())
                        .arg(objects)
                        .arg(names.join(", ")),
                    QMessageBox::NoButton, parent);
    box.setObjectName("existingQuestion");
    QPushButton* replace = box.addButton("Replace All", QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton("Skip Existing", QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(skip);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == replace) return kalix::backup::TExisting::Replace;
    if (box.clickedButton() == skip) return kalix::backup::TExisting::Skip;
    return std::nullopt;
}

}  // namespace

void MainWindow::backUp() {
    const QString folder = ChooseFolder("Back Up the Calculator into a Folder");
    if (folder.isEmpty()) return;
    kalix::backup::TBackupOptions options;
    options.destination = QFile::encodeName(folder).toStdString();
    if (QFile::exists(QDir(folder).filePath(kalix::backup::kManifestName))) {
        const std::optional<bool> quick = AskQuick(this, folder);
        if (!quick) return;
        options.quick = *quick;
    }
    RunJob(
        "Backing Up",
        [options](session::Session& session, session::Callback<JobResult> ended) {
            return session.Backup(options, std::move(ended));
        },
        [this](JobResult& result) {
            QString text = QString("Backed up %1 objects (%2 fetched")
                               .arg(result.objects)
                               .arg(result.transferred);
            if (result.kept > 0)
                text +=
                    QString(", %1 kept from the earlier backup without fetching").arg(result.kept);
            ShowState(text + ")");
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
    // The job asks on the session's thread; the question is the window's, so that thread waits
    // for the answer while the window shows it.
    options.askExisting = [this](const std::vector<std::string>& existing, int objects) {
        std::optional<kalix::backup::TExisting> answer;
        QMetaObject::invokeMethod(
            this,
            [&] {
                JobDialog* job = RunningJob();
                answer = AskExisting(job ? static_cast<QWidget*>(job) : this, existing, objects);
            },
            Qt::BlockingQueuedConnection);
        return answer;
    };
    // The folder shown is read again afterwards, whatever the job changed; the job's outcome
    // stays in the status bar.
    const auto listAgain = [this](const QString& outcome) {
        ShowState(outcome);
        core_->Refresh();
        // The outcome stays once the folder has been read again.
        connect(
            this, &MainWindow::OperationsEnded, this, [this, outcome] { ShowState(outcome); },
            Qt::SingleShotConnection);
    };
    RunJob(
        "Restoring",
        [options](session::Session& session, session::Callback<JobResult> ended) {
            return session.Restore(options, std::move(ended));
        },
        [listAgain](JobResult& result) {
            QString text = QString("Restored %1 objects").arg(result.transferred);
            if (result.skipped > 0)
                text += QString(" (%1 skipped: on the calculator already)").arg(result.skipped);
            listAgain(text);
        },
        [this, listAgain](const Error& error) {
            listAgain(error.Kind() == session::ErrorKind::Cancelled
                          ? QString("Restore cancelled")
                          : QString::fromStdString(core_->StatusText()));
        });
}
