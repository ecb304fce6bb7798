// The main window's commands on the listed objects. Objects leave the calculator by a drag out of
// the list or a copy, files arrive by a drop on the list or a paste; delete and rename in place.
//
// A drag fetches its objects before it starts, under the progress dialog, and starts once they
// have all arrived, if the button is still held. On X11 the file
// managers read the dragged data while the pointer only hovers over them, and copy the files as
// soon as the button is released, while a Qt target waits only 5 s for the data: a fetch at the
// drop, or when the target first asks, cannot serve a transfer that takes tens of seconds at
// 9600 bit/s. Fetched first, the files are complete before any target can see them, and a
// cancelled drag leaves them only in the private temporary folder.
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <cstdlib>
#include <optional>

#include "backup/FileNames.h"
#include "platform/TempFolder.h"
#include "session/Vocabulary.h"
#include "ui/ButtonReleaseWatch.h"
#include "ui/ClipboardFiles.h"
#include "ui/DeleteQuestion.h"
#include "ui/EntryData.h"
#include "ui/ErrorReport.h"
#include "ui/FileMimeData.h"
#include "ui/JobDialog.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowOperation.h"
#include "ui/NameQuestion.h"
#include "ui/RenameRule.h"
#include "ui/ReplaceQuestion.h"

namespace session = kalix::session;

namespace {

// How far the pointer must move from the press point, along either axis, to start a drag.
constexpr int kDragThreshold = 10;
const QPoint kNoPress(-1, -1);

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QStringList PathsOf(const QList<MainWindow::TSourceFile>& files) {
    QStringList paths;
    for (const MainWindow::TSourceFile& file : files) paths.append(file.path);
    return paths;
}

// The calculator name a PC file or folder goes under, refused when the calculator cannot store
// under it: a character that one byte cannot carry would arrive as "?", and two such names
// would overwrite each other.
std::string CalculatorNameOf(const QFileInfo& file) {
    const QString name = file.fileName();
    const std::optional<std::string> calcName =
        file.isDir() ? kalix::backup::CalcNameOf(name.toStdString()) : ui::CalculatorName(name);
    if (!calcName)
        ui::Refuse("The file name " + name + " holds characters that the calculator cannot take");
    if (const std::optional<std::string> why = kalix::session::WhyNotStorable(*calcName))
        ui::Refuse("The calculator cannot store under the name " + name + ": " +
                   QString::fromStdString(*why));
    return *calcName;
}

// Why the calculator cannot store a file under its own name; nothing when it can.
std::optional<QString> WhyNotItsOwnName(const QFileInfo& file) {
    const std::optional<std::string> calcName = ui::CalculatorName(file.fileName());
    if (!calcName) return QString("it holds characters that the calculator cannot take");
    if (const std::optional<std::string> why = kalix::session::WhyNotStorable(*calcName))
        return QString::fromStdString(*why);
    return std::nullopt;
}

bool Taken(const std::vector<std::string>& taken, const std::string& name) {
    return std::find(taken.begin(), taken.end(), name) != taken.end();
}

// "Tiny1", "Tiny2"...: the first that the calculator can store under and is not taken.
std::string NextFreeName(const std::string& name, const std::vector<std::string>& taken) {
    for (int n = 1;; ++n) {
        const std::string number = std::to_string(n);
        std::string base = name;
        if (base.size() + number.size() > kalix::session::kMaxNameLength)
            base.resize(kalix::session::kMaxNameLength - number.size());
        const std::string candidate = base + number;
        if (!kalix::session::WhyNotStorable(candidate) && !Taken(taken, candidate))
            return candidate;
    }
}

}  // namespace

void MainWindow::onListMousePress(Qt::MouseButton button, Qt::KeyboardModifiers /*shift*/,
                                  const QPoint& at) {
    dragOrigin = button == Qt::LeftButton ? at : kNoPress;
}

void MainWindow::onListMouseRelease(Qt::MouseButton button, Qt::KeyboardModifiers /*shift*/,
                                    const QPoint& /*at*/) {
    if (button == Qt::LeftButton) dragOrigin = kNoPress;
}

void MainWindow::onListMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers /*shift*/,
                                 const QPoint& at) {
    if (dragging) return;
    if (!(buttons & (Qt::LeftButton | Qt::RightButton))) return;
    if (std::abs(at.x() - dragOrigin.x()) < kDragThreshold &&
        std::abs(at.y() - dragOrigin.y()) < kDragThreshold)
        return;
    if (objectList->SelCount() == 0) return;
    // The drag reads from the calculator: its fetch waits behind what runs on the line.
    if (!session_ || !shownFolder) return;

    sourceFiles = SelectedSourceFiles();
    dragging = true;
    objectList->setAcceptDrops(false);
    objectList->NoteDragStarted();
    releaseWatch_ = std::make_unique<TButtonReleaseWatch>(qApp);
    // The progress dialog takes the pointer while the objects arrive.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    HideWaitPanel();
    const auto ended = [this] {
        objectList->setAcceptDrops(true);
        dragging = false;
    };
    FetchSourceFiles(*shownFolder, sourceFiles, 0, platform::GetTempDir(),
                     [this, ended](bool whole) {
                         const bool released = releaseWatch_ && releaseWatch_->Released();
                         releaseWatch_.reset();
                         // Let go during the fetch: a drag started now would hang on the pointer
                         // until the next click. The fetched files stay in the private temporary
                         // folder only.
                         if (!whole || released) return ended();
                         ShowReady();
                         // Once the fetch has ended, so that the window is not busy while the drag
                         // runs.
                         QTimer::singleShot(0, this, [this, ended] {
                             StartDrag();
                             ended();
                         });
                     });
}

void MainWindow::StartDrag() {
    // The drag manager frees the drag, on X11 only once the target has read the data, which
    // may be after exec() has returned.
    auto* drag = new QDrag(objectList);
    drag->setMimeData(ui::NewFileListMimeData(PathsOf(sourceFiles)));
    const QPointer<QDrag> running = drag;
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (running) emit DragEnded(running);
}

bool MainWindow::TakeDrop(const QMimeData* data, Qt::KeyboardModifiers /*shift*/,
                          const QPoint& /*at*/) {
    if (dragging || !session_) return false;
    const ui::TFileList list = ui::ReadFileList(data);
    targetFiles = list.files;
    foreignEntries = list.foreign;
    // The drop ends first, so that its source is not kept waiting while the files go out; the
    // window is busy from the drop on.
    BeginOperation();
    QTimer::singleShot(0, this, [this] {
        Guard([this] { putDroppedFiles(); });
        EndOperation(std::nullopt);
    });
    return true;
}

void MainWindow::putDroppedFiles() {
    // The list was read at the drop, while its data could still be read.
    PutFiles(ui::TFileList{targetFiles, foreignEntries}, WaitPanel::Shown);
}

void MainWindow::pasteFiles() {
    PutFiles(ui::ReadClipboardFileList(), WaitPanel::Hidden);
}

void MainWindow::PutFiles(const ui::TFileList& list, WaitPanel panel) {
    if (!objectList->isEnabled() || !shownFolder) return;
    // Busy from here: the questions below are about the folder as the list shows it.
    TBusy busy(*this);
    targetFiles = list.files;
    foreignEntries = list.foreign;
    // Nothing goes out for a list that names something other than local files.
    if (!foreignEntries.isEmpty()) ui::Refuse(ui::ForeignEntriesText(foreignEntries));
    session::Listing shown;
    for (int i = 0; i < objectList->Count(); ++i) shown.push_back(objectList->EntryAt(i));
    // The names in use in the folder and those the list will store under.
    std::vector<std::string> taken;
    for (const session::Entry& entry : shown) taken.push_back(entry.calcName);
    // A file whose name the calculator cannot store under is asked another name for; a
    // folder keeps its own name, so one the calculator cannot take refuses the list.
    std::vector<TSending> items;
    for (const QString& path : targetFiles) {
        const QFileInfo file(path);
        if (file.isDir()) {
            items.push_back({path, CalculatorNameOf(file), true, false});
            continue;
        }
        std::string calcName;
        if (const std::optional<QString> why = WhyNotItsOwnName(file)) {
            std::vector<std::string> others = taken;
            for (const TSending& item : items) others.push_back(item.calcName);
            const std::optional<std::string> asked =
                ui::AskForName(file.fileName(), *why, std::move(others), this);
            if (!asked) return;
            calcName = *asked;
        } else {
            calcName = *ui::CalculatorName(file.fileName());
        }
        items.push_back({path, calcName, false, false});
    }

    // A name in use is replaced only when the user says so. Where a folder meets an object of
    // that name, or the other way round, the session refuses the whole list.
    std::vector<std::size_t> inUse;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const session::Entry* existing = session::FindEntry(shown, items[i].calcName);
        if (existing && existing->IsDirectory() == items[i].folder) inUse.push_back(i);
    }
    std::optional<ui::ReplaceAnswer> forAll;
    std::vector<bool> skipped(items.size(), false);
    for (std::size_t k = 0; k < inUse.size(); ++k) {
        TSending& item = items[inUse[k]];
        ui::ReplaceAnswer answer = forAll.value_or(ui::ReplaceAnswer::Cancel);
        if (!forAll) {
            const ui::TReplaceChoice choice = ui::AskToReplace(
                QFileInfo(item.path).fileName(), static_cast<int>(inUse.size() - k - 1), this);
            answer = choice.answer;
            if (choice.forAll) forAll = answer;
        }
        if (answer == ui::ReplaceAnswer::Cancel) return;
        // A folder's copy keeps the folder's own name: both cannot be kept.
        if (answer == ui::ReplaceAnswer::KeepBoth && item.folder)
            ui::Refuse("The folder " + QFileInfo(item.path).fileName() +
                       " cannot be kept beside the calculator's folder of that name: a folder "
                       "goes under its own name");
        item.replace = answer == ui::ReplaceAnswer::Replace;
        skipped[inUse[k]] = answer == ui::ReplaceAnswer::Skip;
        if (answer == ui::ReplaceAnswer::KeepBoth) {
            std::vector<std::string> others = taken;
            for (const TSending& other : items) others.push_back(other.calcName);
            item.calcName = NextFreeName(item.calcName, others);
        }
    }
    std::vector<TSending> sending;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!skipped[i]) sending.push_back(items[i]);
    if (sending.empty()) return;

    if (panel == WaitPanel::Shown)
        ShowWaitPanel("Copying to the calculator\u2026");
    else
        HideWaitPanel();
    SendItems(*shownFolder, std::move(sending), 0, false);
}

void MainWindow::SendItems(const Folder& folder, std::vector<TSending> items, std::size_t from,
                           bool listAgain) {
    if (from == items.size()) {
        // A folder's job leaves the session without the folder's listing: one listing then.
        const auto done = [this] {
            ShowReady();
            ReadFreeMemory();
        };
        if (listAgain)
            ReadFolder(folder, session::Freshness::Fresh, done);
        else
            done();
        return;
    }
    const auto failed = [this, folder](const Error& error) { AfterFailedChange(folder, error); };
    if (items[from].folder) {
        const TSending item = items[from];
        RunJob(
            "Copying " + QFileInfo(item.path).fileName(),
            [this, item, folder](session::Callback<JobResult> ended) {
                return session_->CopyFolderTo(LocalPath(item.path), folder, item.replace,
                                              std::move(ended));
            },
            [this, folder, items, from](JobResult&) { SendItems(folder, items, from + 1, true); },
            failed);
        return;
    }
    // A run of files goes as one put, which checks every name before it sends any.
    std::size_t to = from;
    std::vector<session::PutItem> puts;
    for (; to < items.size() && !items[to].folder; ++to)
        puts.push_back({LocalPath(items[to].path), items[to].calcName, items[to].replace,
                        verifyAction->isChecked()});
    running_ = session_->Put(folder, std::move(puts),
                             Ended<Listing>(
                                 [this, folder, items, to](Listing& listing) {
                                     ShowListing(folder, listing);
                                     SendItems(folder, items, to, false);
                                 },
                                 failed));
}

void MainWindow::copySelected() {
    if (!shownFolder) return;
    TBusy busy(*this);
    ShowWaitPanel("Copying to the PC\u2026");
    const QList<TSourceFile> files = SelectedSourceFiles();
    FetchSourceFiles(*shownFolder, files, 0, platform::GetTempDir(), [this, files](bool whole) {
        if (!whole) return;
        ui::SetClipboardFileList(PathsOf(files));
        ShowReady();
    });
}

void MainWindow::copyToFolder() {
    if (!shownFolder || !connected_ || objectList->SelCount() == 0) return;
    const Folder folder = *shownFolder;
    const QList<TSourceFile> temporary = SelectedSourceFiles();
    const QString pcFolder = ChooseFolder("Copy to Folder");
    if (pcFolder.isEmpty()) return;
    // The same names as a copy to the clipboard, in the folder chosen.
    QList<TSourceFile> files;
    QStringList existing;
    for (const TSourceFile& file : temporary) {
        const QString path = QDir(pcFolder).filePath(QFileInfo(file.path).fileName());
        files.append({path, file.size, file.entry});
        if (QFileInfo::exists(path)) existing.append(QFileInfo(path).fileName());
    }
    if (!existing.isEmpty()) {
        QMessageBox box(QMessageBox::Question, ui::ApplicationTitle(),
                        QString("%1 of the %2 names are in \u201C%3\u201D already: %4.\n\n"
                                "Replace those files with the calculator's objects?")
                            .arg(existing.size())
                            .arg(files.size())
                            .arg(QDir::toNativeSeparators(pcFolder), existing.join(", ")),
                        QMessageBox::NoButton, this);
        box.setObjectName("overwriteQuestion");
        QPushButton* replace = box.addButton("&Replace", QMessageBox::DestructiveRole);
        replace->setObjectName("replaceButton");
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() != replace) return;
    }
    ShowState("Copying to " + QDir::toNativeSeparators(pcFolder) + "\u2026");
    const std::string parent = QFile::encodeName(pcFolder).toStdString();
    FetchSourceFiles(folder, files, 0, parent, [this, files, pcFolder](bool whole) {
        if (!whole) return;
        ShowState(QString("Copied %1 to %2")
                      .arg(files.size() == 1 ? QFileInfo(files.front().path).fileName()
                                             : QString("%1 items").arg(files.size()))
                      .arg(QDir::toNativeSeparators(pcFolder)));
    });
}

void MainWindow::sendFiles() {
    if (!shownFolder || !connected_) return;
    // Qt's own dialog, as for the folders of a backup: the same on every desktop.
    QFileDialog dialog(this, "Send Files to the Calculator");
    dialog.setObjectName("sendDialog");
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(lastPcFolder_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    lastPcFolder_ = dialog.directory().absolutePath();
    PutFiles(ui::TFileList{dialog.selectedFiles(), {}}, WaitPanel::Hidden);
}

void MainWindow::deleteSelected() {
    if (!objectList->isEnabled() || !shownFolder) return;
    ui::TDeletion deletion;
    std::vector<std::string> names;
    for (int i = 0; i < objectList->Count(); ++i) {
        if (!objectList->Selected(i)) continue;
        const session::Entry entry = objectList->EntryAt(i);
        deletion.names.append(ui::ShownName(entry));
        if (entry.IsDirectory()) deletion.folders.append(ui::ShownName(entry));
        names.push_back(entry.calcName);
    }
    if (names.empty()) return;
    // Busy while the question is up, so that nothing changes what it names.
    TBusy busy(*this);
    if (!ui::AskToDelete(deletion, this)) return;
    ShowWaitPanel("Deleting\u2026");
    const Folder folder = *shownFolder;
    // The question has said that a folder goes with everything in it.
    running_ = session_->Delete(
        folder, names, session::FolderContents::DeleteToo,
        Ended<Listing>(
            [this, folder](Listing& listing) {
                ShowListing(folder, listing);
                ShowReady();
                ReadFreeMemory();
            },
            [this, folder](const Error& error) { AfterFailedChange(folder, error); }));
}

void MainWindow::newFolder() {
    if (!objectList->isEnabled() || !shownFolder) return;
    const Folder folder = *shownFolder;
    session::Listing shown;
    for (int i = 0; i < objectList->Count(); ++i) shown.push_back(objectList->EntryAt(i));
    std::string name = "NEWDIR";
    for (int n = 1; session::FindEntry(shown, name); ++n) name = "NEWDIR" + std::to_string(n);
    const QString caption = QString::fromStdString(name);
    ShowWaitPanel("Making the folder " + caption + "\u2026");
    running_ = session_->MakeFolder(
        folder, name,
        Ended<Listing>(
            [this, folder, name](Listing& listing) {
                ShowListing(folder, listing);
                if (QTreeWidgetItem* node = NodeOf(folder)) node->setExpanded(true);
                ShowReady();
                // The free memory is read behind the name's editor, which opens at once: the
                // new name waits in the queue if it is typed before the reading has ended.
                ReadFreeMemory();
                if (shownFolder != folder) return;
                for (int i = 0; i < objectList->Count(); ++i) {
                    if (objectList->EntryAt(i).calcName != name) continue;
                    for (int j = 0; j < objectList->Count(); ++j)
                        objectList->SetSelected(j, j == i);
                    objectList->setFocus();
                    // After this result has been shown: the editor opens on the list as it stands.
                    QTimer::singleShot(0, this, [this, i] {
                        if (i < objectList->Count()) objectList->EditCaption(i);
                    });
                }
            },
            [this, folder](const Error& error) { AfterFailedChange(folder, error); }));
}

void MainWindow::renameSelected() {
    if (!objectList->isEnabled() || objectList->SelCount() != 1) return;
    for (int i = 0; i < objectList->Count(); ++i) {
        if (objectList->Selected(i)) objectList->EditCaption(i);
    }
}

void MainWindow::renameObject(int item, const QString& oldCaption, const QString& newCaption) {
    if (item < 0 || item >= objectList->Count()) return;
    // The item shows the old name again unless the calculator takes the new one.
    if (!session_ || !shownFolder) {
        if (objectList->Caption(item) == newCaption) objectList->SetCaption(item, oldCaption);
        return;
    }
    const session::Entry entry = objectList->EntryAt(item);
    QStringList others;
    for (int i = 0; i < objectList->Count(); ++i) {
        if (i != item) others.append(ui::ShownName(objectList->EntryAt(i)));
    }
    if (const std::optional<QString> why = ui::WhyNotRenamed(oldCaption, newCaption, others)) {
        objectList->SetCaption(item, oldCaption);
        ui::Refuse(*why);
    }
    const Folder folder = *shownFolder;
    ShowState("Renaming " + oldCaption + "\u2026");
    running_ = session_->Rename(
        folder, entry.calcName, *ui::CalculatorName(newCaption),
        Ended<Listing>(
            [this, folder](Listing& listing) {
                ShowListing(folder, listing);
                ShowReady();
            },
            [this, folder](const Error& error) { AfterFailedChange(folder, error); }));
}

QList<MainWindow::TSourceFile> MainWindow::SelectedSourceFiles() const {
    const QString folder = QFile::decodeName(QByteArray::fromStdString(platform::GetTempDir()));
    QList<TSourceFile> files;
    for (int i = 0; i < objectList->Count(); ++i) {
        if (!objectList->Selected(i)) continue;
        const session::Entry entry = objectList->EntryAt(i);
        if (entry.IsDirectory()) {
            // A folder arrives under its PC file name, which a calculator name may not be.
            const std::string file = kalix::backup::FileNameOf(entry.calcName);
            files.append({folder + QString::fromStdString(file), 0, entry});
            continue;
        }
        // A name must not lead the file out of the temporary folder.
        kalix::session::CheckNameForFileName(entry.calcName);
        files.append({folder + ui::ShownName(entry), entry.size, entry});
    }
    return files;
}

void MainWindow::FetchSourceFiles(const Folder& folder, const QList<TSourceFile>& files, int from,
                                  const std::string& pcParent, std::function<void(bool)> done) {
    if (from >= files.size()) return done(true);
    const auto failed = [done](const Error&) { done(false); };
    const session::Entry& first = files[from].entry;
    if (first.IsDirectory()) {
        Folder inside = folder;
        inside.push_back(first.calcName);
        RunJob(
            "Copying " + ui::ShownName(first),
            [this, inside, pcParent](session::Callback<JobResult> ended) {
                return session_->CopyFolderFrom(inside, pcParent, std::move(ended));
            },
            [this, folder, files, from, pcParent, done](JobResult&) {
                FetchSourceFiles(folder, files, from + 1, pcParent, done);
            },
            failed);
        return;
    }
    // A run of objects goes as one fetch, which finds them all listed before it fetches any.
    int to = from;
    std::vector<session::GetItem> items;
    for (; to < files.size() && !files[to].entry.IsDirectory(); ++to)
        items.push_back({folder, files[to].entry.calcName, LocalPath(files[to].path),
                         verifyAction->isChecked()});
    running_ = session_->Get(std::move(items),
                             Ended<session::Nothing>(
                                 [this, folder, files, to, pcParent, done](session::Nothing&) {
                                     FetchSourceFiles(folder, files, to, pcParent, done);
                                 },
                                 failed));
}
