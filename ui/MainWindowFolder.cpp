// File > Open as Folder: the calculator the window uses, as a folder of the PC for every
// program, served by the window's own session (no second program on the line), so that what
// runs through it waits in the window's operations list like the window's own commands. Copy
// offers the selection's paths in it, so that nothing crosses the line until a paste reads them.
#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <stdexcept>

#include "backup/FileNames.h"
#include "mount/FolderMount.h"
#include "mount/MountTable.h"
#include "ui/ErrorReport.h"
#include "ui/MainWindow.h"

namespace {

// One folder per port, so that two windows on two calculators each have their own.
QString FolderFor(const std::string& port) {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    const QString name = QString::fromStdString(port).mid(5).replace('/', '-');  // "/dev/"
    return runtime + "/tethrakit/" + (name.isEmpty() ? QStringLiteral("calculator") : name);
}

}  // namespace

std::function<bool(const QString&)> MainWindow::FolderOpener = [](const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
};

void MainWindow::openAsFolder() {
    ui::Guarded([this] {
        if (!core_->Connected() || !core_->Session()) return;
        MountFolder();
        if (FolderOpener(mountedFolder_)) return;
        // No file manager to open it: the folder is there all the same.
        QMessageBox::information(this, ui::ApplicationTitle(),
                                 "The calculator is at " + mountedFolder_ + ".");
    });
}

void MainWindow::MountFolder() {
    if (folderMount_) return;
    if (!core_->Connected() || !core_->Session())
        throw std::runtime_error("No calculator is connected");
    const QString folder = FolderFor(core_->Info().port);
    QDir().mkpath(folder);
    QFile::setPermissions(QFileInfo(folder).path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    kalix::mount::MountOptions options;
    options.verify = verifyAction->isChecked();
    options.log = [](const std::string& text) { qWarning("%s", text.c_str()); };
    QPointer<MainWindow> self(this);
    folderMount_ = std::make_unique<kalix::mount::FolderMount>(
        *core_->Session(), QDir::toNativeSeparators(folder).toStdString(), core_->Info().port,
        options, [self] {
            // Unmounted from outside (fusermount3 -u): the window lets it go too.
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self) self->EndFolderMount();
                },
                Qt::QueuedConnection);
        });
    mountedFolder_ = folder;
}

void MainWindow::EndFolderMount() {
    // The paths a copy offered lead nowhere once the mount is gone: the clipboard lets them go,
    // unless another program's list has taken its place.
    if (copiedList_ && QGuiApplication::clipboard()->mimeData() == copiedList_)
        QGuiApplication::clipboard()->clear();
    copiedList_.clear();
    copiedObjects_.clear();
    if (!folderMount_) return;
    folderMount_.reset();
    QDir().rmdir(mountedFolder_);
    mountedFolder_.clear();
}

QString MainWindow::PathInMount(const kalix::session::Folder& folder,
                                const kalix::session::Entry& entry) const {
    QString path = mountedFolder_;
    for (const std::string& name : folder)
        path += '/' + QString::fromStdString(kalix::backup::FileNameOf(name));
    return path + '/' + QString::fromStdString(kalix::backup::FileNameOf(entry.calcName));
}
