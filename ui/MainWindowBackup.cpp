// The main window's jobs on the backup layer: the whole calculator into a PC folder and back,
// each under the job's progress dialog; the window core runs them, here the folder is chosen.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "ui/CopySettings.h"
#include "ui/MainWindow.h"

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

void MainWindow::backUp() {
    const QString folder = ChooseFolder("Back Up the Calculator into a Folder");
    if (!folder.isEmpty()) core_->BackUp(QFile::encodeName(folder).toStdString());
}

void MainWindow::restore() {
    const QString folder = ChooseFolder("Restore the Calculator from a Backup Folder");
    if (!folder.isEmpty()) core_->Restore(QFile::encodeName(folder).toStdString());
}
