// The main window's jobs on the backup layer: the whole calculator into a PC folder and back,
// each under the job's progress dialog.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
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
    TBusy busy(*this);
    kalix::backup::TJobResult result;
    const bool whole = RunJob("Backing Up", [&](JobDialog& dialog) {
        result = kalix::backup::RunBackup(*server_, options, &dialog);
    });
    if (!whole || result.cancelled) {
        ShowState("Back up cancelled: the folder holds the objects that arrived whole");
        return;
    }
    QString text =
        QString("Backed up %1 objects (%2 fetched").arg(result.objects).arg(result.transferred);
    if (result.kept > 0)
        text += QString(", %1 kept from the earlier backup without fetching").arg(result.kept);
    ShowState(text + ")");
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
        options.askExisting = [&dialog](const std::vector<std::string>& existing, int objects) {
            return AskExisting(&dialog, existing, objects);
        };
        result = kalix::backup::RunRestore(*server_, options, &dialog);
    });
    if (!whole || result.cancelled) {
        ShowState(QString("Restore cancelled after %1 objects").arg(result.transferred));
        return;
    }
    QString text = QString("Restored %1 objects").arg(result.transferred);
    if (result.skipped > 0)
        text += QString(" (%1 skipped: on the calculator already)").arg(result.skipped);
    ShowState(text);
}
