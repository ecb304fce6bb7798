#pragma once
// What the transfer tests share: a private temporary folder, the window against a virtual
// calculator, the list's mouse and drops through real events, and a watch on the progress
// dialog that looks without closing it.
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <memory>

#include "sim/VirtualCalculator.h"
#include "tests/common/PortRecords.h"
#include "tests/common/SettledBytes.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ClipboardFiles.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"
#include "ui/TransferDialog.h"

// Fetched objects land in $TMPDIR/tethra-UID/: a folder of this test's own.
struct TPrivateTemp {
    QTemporaryDir dir;
    TPrivateTemp() { qputenv("TMPDIR", QFile::encodeName(dir.path())); }
    QString FetchFolder() const { return QString("%1/tethra-%2/").arg(dir.path()).arg(getuid()); }
};

// The calculator cannot be mounted: a file stands where the window makes its mount folder, so
// that Copy fetches at once, as it does where FUSE is missing.
struct TNoFolderMount {
    QTemporaryDir dir;
    TNoFolderMount() {
        QFile blocker(dir.filePath("tethrakit"));
        if (!blocker.open(QIODevice::WriteOnly)) qFatal("cannot make %s", qPrintable(dir.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    }
};

// The window connected to a virtual calculator, showing its top directory.
struct TConnectedWindow {
    std::unique_ptr<sim::VirtualCalculator> calculator;
    std::unique_ptr<MainWindow> form;

    explicit TConnectedWindow(sim::Options options = {}) {
        calculator = std::make_unique<sim::VirtualCalculator>(options);
        const std::string terminal = calculator->TerminalPath();
        MainWindow::PortLister = [terminal] { return tests::PortsAt({terminal}); };
        form = StartedWindow();
        // A failure here fails the test function that builds the window.
        QVERIFY(form->FirstAttemptDone());
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The top directory is the one selected, which a refresh reads.
        QCOMPARE(form->directoryTree->currentItem(), form->RootNode());
    }
    ~TConnectedWindow() {
        form.reset();
        calculator.reset();
    }
    TListView* List() const { return form->objectList; }
    QStringList Captions() const {
        QStringList captions;
        for (int i = 0; i < List()->Count(); ++i) captions.append(List()->Caption(i));
        return captions;
    }
    int Row(const QString& caption) const { return static_cast<int>(Captions().indexOf(caption)); }
    void SelectOnly(const QStringList& captions) {
        for (int i = 0; i < List()->Count(); ++i)
            List()->SetSelected(i, captions.contains(List()->Caption(i)));
    }
    QByteArray Content(const std::string& dir, const std::string& name) const {
        const std::optional<std::string> bytes = calculator->Content(dir, name);
        return bytes ? QByteArray::fromStdString(*bytes) : QByteArray();
    }
    bool Has(const std::string& dir, const std::string& name) const {
        return calculator->Content(dir, name).has_value();
    }
    qsizetype CommandTexts() const { return calculator->CommandTextsReceived().size(); }
    // Every byte the window has sent on the line, counted once the line is quiet: the last
    // acknowledgement of an exchange crosses the terminal a moment after the window has moved on.
    std::uint64_t Bytes() const { return SettledBytes(*calculator); }
    // How many listings the calculator has sent.
    qsizetype Listings() const {
        return std::ranges::count(calculator->CommandLettersReceived(), kalix::cmdList);
    }
    QStringList CommandTextsSince(qsizetype from) const {
        QStringList texts;
        const std::vector<std::string> all = calculator->CommandTextsReceived();
        for (std::size_t i = static_cast<std::size_t>(from); i < all.size(); ++i)
            texts.append(QString::fromLatin1(all[i].c_str()));
        return texts;
    }
    // Waits until the operations under way have ended and their results are shown.
    bool WaitForIdle(int timeout = 30000) {
        return QTest::qWaitFor([&] { return !form->Busy(); }, timeout);
    }

    // The mouse in the list's shown view, as the window system delivers it.
    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at) {
        QWidget* viewport = List()->CurrentView()->viewport();
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    void Press(Qt::MouseButton button, QPoint at) {
        Mouse(QEvent::MouseButtonPress, button, button, at);
    }
    void Release(Qt::MouseButton button, QPoint at) {
        Mouse(QEvent::MouseButtonRelease, button, Qt::NoButton, at);
    }
    void Move(Qt::MouseButtons buttons, QPoint at) {
        Mouse(QEvent::MouseMove, Qt::NoButton, buttons, at);
    }
    // The middle of an item in the shown view.
    QPoint ItemPoint(int row) const {
        return List()->CurrentView()->visualRect(List()->Model()->index(row, 0)).center();
    }
};

// A double click as the window system delivers it: a click, then a press that comes as a
// double click too.
inline void DoubleClick(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// A drop of the data on the list as the window system brings it: enter, then drop. Returns
// whether the list took it.
inline bool DropOnList(TListView* list, const QMimeData* data) {
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// Calls `look` each time the window's progress dialog shows, without touching the dialog.
class TProgressWatch : public QObject {
  public:
    TProgressWatch(MainWindow& form, std::function<void(TransferDialog*)> look = {})
        : dialog_(form.transferDialog), look_(std::move(look)) {
        if (dialog_) dialog_->installEventFilter(this);
    }
    ~TProgressWatch() override {
        if (dialog_) dialog_->removeEventFilter(this);
    }
    int shown = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Show) {
            ++shown;
            if (look_) look_(dialog_);
        }
        return false;
    }

  private:
    TransferDialog* dialog_;
    std::function<void(TransferDialog*)> look_;
};

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
