// TForm1: commands on the listed objects. Objects leave the calculator by a drag out of the list
// or a copy, files arrive by a drop on the list or a paste; delete and rename in place.
//
// A drag fetches its objects before it starts, under the progress dialog. On X11 the file
// managers read the dragged data while the pointer only hovers over them, and copy the files as
// soon as the button is released, while a Qt target waits only 5 s for the data: a fetch at the
// drop, or when the target first asks, cannot serve a transfer that takes tens of seconds at
// 9600 bit/s. Fetched first, the files are complete before any target can see them, and a
// cancelled drag leaves them only in the private temporary folder.
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

#include "ui/ButtonReleaseWatch.h"
#include "ui/ClipboardFiles.h"
#include "link/Commands.h"
#include "ui/ErrorReport.h"
#include "ui/FileMimeData.h"
#include "ui/ListView.h"
#include "link/Server.h"
#include "link/Transfer.h"
#include "ui/Unit1.h"
#include "ui/Unit1Busy.h"
#include "platform/TempFolder.h"

using kalix::CheckNameForFileName;
using kalix::RaiseError;

namespace {

// How far the pointer must move from the press point, along either axis, to start a drag.
constexpr int kDragThreshold = 10;
const QPoint kNoPress(-1, -1);

// Calculator names are bytes; the list shows each byte as one Latin-1 character.
std::string ToCalculator(const QString& name) {
    return name.toLatin1().toStdString();
}

// A PC file's name as the calculator stores it. A character that one byte cannot carry would
// arrive as "?", and two such names would overwrite each other: refused.
std::string CalculatorNameOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    for (QChar c : name) {
        if (c.unicode() > 0xFF)
            RaiseError("The file name " + name.toStdString() +
                       " holds characters that the calculator cannot take");
    }
    return ToCalculator(name);
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QStringList PathsOf(const QList<TForm1::TSourceFile>& files) {
    QStringList paths;
    for (const TForm1::TSourceFile& file : files) paths.append(file.path);
    return paths;
}

}  // namespace

void TForm1::ListView1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers /*shift*/,
                                const QPoint& at) {
    DragOrigin = button == Qt::LeftButton ? at : kNoPress;
}

void TForm1::ListView1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers /*shift*/,
                              const QPoint& /*at*/) {
    if (button == Qt::LeftButton) DragOrigin = kNoPress;
}

void TForm1::ListView1MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers /*shift*/,
                                const QPoint& at) {
    if (Dragging) return;
    if (!(buttons & (Qt::LeftButton | Qt::RightButton))) return;
    if (std::abs(at.x() - DragOrigin.x()) < kDragThreshold &&
        std::abs(at.y() - DragOrigin.y()) < kDragThreshold)
        return;
    if (ListView1->SelCount() == 0) return;
    // The drag reads from the calculator: not while another operation holds the line.
    if (Busy()) return;

    DropSourceFiles = SelectedSourceFiles();
    Dragging = true;
    ListView1->setAcceptDrops(false);
    TFinally after([this] {
        ListView1->setAcceptDrops(true);
        Dragging = false;
    });
    ListView1->NoteDragStarted();
    TButtonReleaseWatch release(qApp);
    if (!DropFileSource1Drop()) return;
    // Let go during the fetch: a drag started now would hang on the pointer until the next
    // click. The fetched files stay in the private temporary folder only.
    if (release.Released()) return;
    StartDrag();
}

bool TForm1::DropFileSource1Drop() {
    TBusy busy(*this);
    HideWaitPanel();
    TFinally hide([this] { HideWaitPanel(); });
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    server_->ChangeDir(ToCalculator(CurrentPath));
    return FetchSourceFiles();
}

void TForm1::StartDrag() {
    // The drag manager frees the drag, on X11 only once the target has read the data, which
    // may be after exec() has returned.
    auto* drag = new QDrag(ListView1);
    drag->setMimeData(ui::NewFileListMimeData(PathsOf(DropSourceFiles)));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool TForm1::TakeDrop(const QMimeData* data, Qt::KeyboardModifiers shift, const QPoint& at) {
    if (Busy() || Dragging) return false;
    const ui::TFileList list = ui::ReadFileList(data);
    DropTargetFiles = list.files;
    DropTargetForeign = list.foreign;
    // The drop ends first, so that its source is not kept waiting while the files go out.
    QTimer::singleShot(0, this, [this, shift, at] {
        if (Busy()) return;
        ui::Guarded([&] { DropFileTarget1Drop(shift, at); });
    });
    return true;
}

void TForm1::DropFileTarget1Drop(Qt::KeyboardModifiers /*shift*/, const QPoint& /*at*/) {
    TBusy busy(*this);
    ShowWaitPanel();
    TFinally hide([this] { HideWaitPanel(); });
    if (!ListView1->isEnabled()) return;
    if (!PutTargetFiles()) return;
    HideWaitPanel();
    Timer1->start();
}

void TForm1::Copy1Click() {
    TBusy busy(*this);
    ShowWaitPanel();
    TFinally hide([this] { HideWaitPanel(); });
    DropSourceFiles = SelectedSourceFiles();
    server_->ChangeDir(ToCalculator(CurrentPath));
    if (!FetchSourceFiles()) return;
    ui::SetClipboardFileList(PathsOf(DropSourceFiles));
}

void TForm1::Pastel1Click() {
    TBusy busy(*this);
    HideWaitPanel();
    TFinally hide([this] { HideWaitPanel(); });
    if (!ListView1->isEnabled()) return;
    const ui::TFileList list = ui::ReadClipboardFileList();
    DropTargetFiles = list.files;
    DropTargetForeign = list.foreign;
    if (!PutTargetFiles()) return;
    HideWaitPanel();
    Timer1->start();
}

void TForm1::Delete1Click() {
    TBusy busy(*this);
    ShowWaitPanel();
    TFinally hide([this] { HideWaitPanel(); });
    if (!ListView1->isEnabled()) return;
    server_->ChangeDir(ToCalculator(CurrentPath));
    for (int i = 0; i < ListView1->Count(); ++i) {
        if (ListView1->Selected(i)) server_->DeleteObject(ToCalculator(ListView1->Caption(i)));
    }
    HideWaitPanel();
    Timer1->start();
}

void TForm1::ListView1Edited(int item, const QString& oldCaption, const QString& newCaption) {
    // The list shows the new name until it is read again, also after a refused name.
    TFinally refresh([this] { Timer1->start(); });
    if (Busy()) {
        if (item < ListView1->Count() && ListView1->Caption(item) == newCaption)
            ListView1->SetCaption(item, oldCaption);
        return;
    }
    TBusy busy(*this);
    // An empty name would lose the object: the calculator purges it before it fails to store.
    if (newCaption.isEmpty()) RaiseError("An object needs a name");
    server_->ChangeDir(ToCalculator(CurrentPath));
    server_->RenameObject(ToCalculator(oldCaption), ToCalculator(newCaption));
}

QList<TForm1::TSourceFile> TForm1::SelectedSourceFiles() const {
    const QString folder = QFile::decodeName(QByteArray::fromStdString(platform::GetTempDir()));
    QList<TSourceFile> files;
    for (int i = 0; i < ListView1->Count(); ++i) {
        if (!ListView1->Selected(i)) continue;
        const QString name = ListView1->Caption(i);
        // A name must not lead the file out of the temporary folder.
        CheckNameForFileName(ToCalculator(name));
        files.append({folder + name, ListView1->SubItem(i).toInt()});
    }
    return files;
}

bool TForm1::FetchSourceFiles() {
    for (const TSourceFile& file : DropSourceFiles) {
        const std::string name = ToCalculator(QFileInfo(file.path).fileName());
        if (!server_->GetFile(name, LocalPath(file.path), file.size)) return false;
    }
    return true;
}

bool TForm1::PutTargetFiles() {
    // Nothing goes out for a list that names something other than local files.
    if (!DropTargetForeign.isEmpty())
        RaiseError(ui::ForeignEntriesText(DropTargetForeign).toStdString());
    std::vector<std::string> names;
    for (const QString& path : DropTargetFiles) names.push_back(CalculatorNameOf(path));
    server_->ChangeDir(ToCalculator(CurrentPath));
    for (qsizetype i = 0; i < DropTargetFiles.size(); ++i) {
        if (!server_->PutFile(names[static_cast<std::size_t>(i)], LocalPath(DropTargetFiles[i])))
            return false;
    }
    return true;
}
