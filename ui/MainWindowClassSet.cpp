// The main window's jobs on every calculator at once: the files a teacher hands out, and a
// backup of each calculator into a folder of its own, under the class set's dialog. The ports
// come from the port chooser.
#include <QFile>
#include <QFileDialog>

#include "session/Error.h"
#include "session/Seats.h"
#include "ui/ClassSetDialog.h"
#include "ui/CopySettings.h"
#include "ui/ErrorReport.h"
#include "ui/MainWindow.h"
#include "ui/PortChooser.h"
#include "window/ClassSetPorts.h"

namespace session = kalix::session;

void MainWindow::sendFilesToAll() {
    QFileDialog dialog(this, "Send Files to All Calculators", lastPcFolder_);
    dialog.setObjectName("filesDialog");
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    NoteLastFolder(dialog.selectedFiles().front());
    ClassSetJob job;
    job.kind = ClassSetJob::Kind::SendFiles;
    for (const QString& file : dialog.selectedFiles())
        job.files.push_back(QFile::encodeName(file).toStdString());
    RunClassSetJob(job);
}

void MainWindow::backUpAll() {
    const QString folder = ChooseFolder("Back Up All Calculators into a Folder");
    if (folder.isEmpty()) return;
    ClassSetJob job;
    job.kind = ClassSetJob::Kind::BackUp;
    job.destination = QFile::encodeName(folder).toStdString();
    RunClassSetJob(job);
}

void MainWindow::RunClassSetJob(const ClassSetJob& job) {
    const session::SeatLabels labels;
    const std::string ownPort = core_->Connected() ? core_->Info().port : std::string();
    PortChooser chooser(
        kalix::window::ClassSetChoices(PortLister(), ui::LoadClassSetPorts(), ownPort, labels),
        labels, this);
    if (chooser.exec() != QDialog::Accepted) return;
    ui::StoreClassSetPorts(chooser.Chosen());
    std::vector<session::Seat> seats;
    try {
        seats = session::SeatsOf(chooser.Chosen(), labels);
    } catch (const session::Error& error) {
        ui::ReportError(error);
        return;
    }
    // The window's own calculator is one of the set: its line is let go for the job, which
    // opens every line afresh, and opened again after it.
    core_->LendLine([this, job, seats] {
        auto* dialog = new ClassSetDialog(job, seats, SpeedChoice(), this);
        connect(dialog, &QDialog::finished, this, [this, dialog] {
            dialog->deleteLater();
            core_->TakeLineBack();
        });
        // Not modal: the main window keeps its menus, Help and what it has read.
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
    });
}
