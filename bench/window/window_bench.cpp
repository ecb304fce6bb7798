// The window as the user meets it, against tethra-sim paced at 9600 bit/s, with real input
// events:
//  - start-up to a painted window, without and with a calculator;
//  - the longest stretch in which the window leaves input unanswered while it connects, reads
//    the tree in the background, lists a folder, copies an object and backs up the calculator:
//    a thread posts an input event every 2 ms and the window's thread notes how late each is
//    handled;
//  - a click on a folder in the tree, after the background walk and while a backup runs, to its
//    contents painted; and, for comparison, a click on a folder not yet read;
//  - closing the window during a put's clean-up pause, which the calculator is owed: from the
//    answer "Cancel Them and Close" to the window gone (goal: under 100 ms).
// Not a test: it prints figures. Under Xvfb when DISPLAY is set (tests/ui/run-under-xvfb),
// else on the offscreen platform.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "session/LetGo.h"
#include "tests/common/PortRecords.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"
#include "ui/TransferDialog.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Input posted to the window from another thread at a steady beat; the window's thread notes
// how long each waited before it was handled.
class InputProbe : public QWidget {
  public:
    InputProbe() {
        thread_ = std::thread([this] {
            while (!quit_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                auto* event = new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
                sent_.store(Clock::now().time_since_epoch().count());
                event->setTimestamp(static_cast<quint64>(sent_.load()));
                QCoreApplication::postEvent(this, event);
            }
        });
    }
    ~InputProbe() override {
        quit_ = true;
        thread_.join();
    }
    void Reset() { worst_ = 0; }
    double Worst() const { return worst_; }

  protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return QWidget::event(e);
        const auto sent = Clock::time_point(
            Clock::duration(static_cast<Clock::rep>(static_cast<QKeyEvent*>(e)->timestamp())));
        worst_ = std::max(worst_,
                          std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        return true;
    }

  private:
    std::thread thread_;
    std::atomic<bool> quit_{false};
    std::atomic<Clock::rep> sent_{0};
    double worst_ = 0;
};

// Notes when a widget has been painted since it was armed.
class PaintWatch : public QObject {
  public:
    void Watch(QWidget* widget) { widget->installEventFilter(this); }
    void Arm() { painted_ = false; }
    bool Painted() const { return painted_; }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted_ = true;
        return false;
    }

  private:
    bool painted_ = false;
};

// Answers folder dialogs with a folder of its own.
class FolderAnswer : public QObject {
  public:
    FolderAnswer(QString folder, std::function<void()> answered)
        : folder_(std::move(folder)), answered_(std::move(answered)) {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            dialog->setDirectory(folder_);
            // Nothing typed: the dialog chooses the folder it shows.
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->clear();
            static_cast<QDialog*>(dialog)->accept();
            if (answered_) answered_();
        });
        timer_.start();
    }

  private:
    QString folder_;
    std::function<void()> answered_;
    QTimer timer_;
};

// Waits for the condition; one that does not come is said on the error stream.
template <class Condition>
void Wait(Condition condition, int timeout) {
    if (!QTest::qWaitFor(condition, timeout))
        std::fprintf(stderr, "warning: waited %d ms in vain; the figure after is not sound\n",
                     timeout);
}

double StartUp(const std::string& ports) {
    MainWindow::PortLister = [ports] { return tests::PortsOfLines(ports); };
    const Clock::time_point start = Clock::now();
    auto form = std::make_unique<MainWindow>();
    PaintWatch tree, status;
    tree.Watch(form->directoryTree->viewport());
    status.Watch(form->statusLine);
    form->show();
    Wait([&] { return tree.Painted() && status.Painted(); }, 20000);
    const double ms = MsSince(start);
    Wait([&] { return form->FirstAttemptDone(); }, 60000);
    Wait([&] { return !form->Busy(); }, 60000);
    return ms;
}

QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& name) {
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == name) return node->child(i);
    return nullptr;
}

// Keys go to the window once it is the active one, as the user's do.
void Activate(QWidget& window) {
    window.activateWindow();
    Wait([&] { return window.isActiveWindow(); }, 5000);
}

// Clicks a folder's node and waits for the list to paint it; milliseconds.
double ClickFolder(MainWindow& form, QTreeWidgetItem* node) {
    if (node->parent()) node->parent()->setExpanded(true);
    form.directoryTree->scrollToItem(node);
    QTest::qWait(50);
    PaintWatch list;
    list.Watch(form.objectList->CurrentView()->viewport());
    list.Arm();
    const kalix::session::Folder want = MainWindow::FolderOf(node);
    const Clock::time_point start = Clock::now();
    QTest::mouseClick(form.directoryTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      form.directoryTree->visualItemRect(node).center());
    Wait([&] { return form.ShownFolder() == want && list.Painted(); }, 60000);
    return MsSince(start);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QTemporaryDir temp;
    qputenv("TMPDIR", QFile::encodeName(temp.path()));

    QProcess sim;
    sim.start(TETHRA_SIM_PATH, {"--rate", "9600"});
    if (!sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "tethra-sim did not start\n");
        return 1;
    }
    const std::string terminal = sim.readLine().trimmed().toStdString();
    std::printf("platform %s, tethra-sim --rate 9600 on %s\n",
                qPrintable(QGuiApplication::platformName()), terminal.c_str());

    const double bareStart = StartUp("");
    std::printf("start-up to a painted window, no calculator: %.0f ms\n", bareStart);

    InputProbe probe;
    MainWindow::WalkAfterConnect = true;
    MainWindow::PortLister = [terminal] { return tests::PortsAt({terminal}); };
    MainWindow::StartPort = QString::fromStdString(terminal);
    std::vector<std::pair<const char*, double>> stalls;

    probe.Reset();
    Clock::time_point start = Clock::now();
    auto form = std::make_unique<MainWindow>();
    PaintWatch tree, status;
    tree.Watch(form->directoryTree->viewport());
    status.Watch(form->statusLine);
    form->show();
    Wait([&] { return tree.Painted() && status.Painted(); }, 20000);
    std::printf("start-up to a painted window, with the calculator: %.0f ms\n", MsSince(start));
    // From the painted window on: the connection that runs behind it.
    probe.Reset();
    Wait([&] { return form->FirstAttemptDone() && !form->Busy(); }, 120000);
    std::printf("connected and the top read after %.1f s\n", MsSince(start) / 1000);
    stalls.push_back({"connect", probe.Worst()});

    probe.Reset();
    start = Clock::now();
    Wait([&] { return !form->Walking(); }, 600000);
    stalls.push_back({"background walk", probe.Worst()});
    std::printf("background walk of the tree: %.1f s\n", MsSince(start) / 1000);

    QTreeWidgetItem* root = form->RootNode();
    const std::vector<QTreeWidgetItem*> folders = {
        Child(root, "GAMES"),
        Child(Child(root, "GAMES"), "CHESS"),
        Child(Child(Child(root, "GAMES"), "CHESS"), "Openings"),
        Child(root, "MATH"),
        Child(root, "EMPTY"),
        root};
    double worstClick = 0, sumClick = 0;
    for (QTreeWidgetItem* node : folders) {
        if (!node) continue;
        const double ms = ClickFolder(*form, node);
        worstClick = std::max(worstClick, ms);
        sumClick += ms;
    }
    std::printf(
        "folder click after the walk to its contents painted: mean %.1f ms, worst %.1f ms "
        "(%zu folders)\n",
        sumClick / static_cast<double>(folders.size()), worstClick, folders.size());

    Activate(*form);
    form->directoryTree->setFocus();
    probe.Reset();
    start = Clock::now();
    QTest::keyClick(form.get(), Qt::Key_F5);
    if (!form->Busy()) std::fprintf(stderr, "warning: F5 started no listing\n");
    Wait([&] { return !form->Busy(); }, 60000);
    stalls.push_back({"listing (F5)", probe.Worst()});
    std::printf("listing of the top (F5): %.1f s\n", MsSince(start) / 1000);

    probe.Reset();
    start = Clock::now();
    for (int i = 0; i < form->objectList->Count(); ++i)
        form->objectList->SetSelected(i, form->objectList->Caption(i) == "FastLib");
    form->objectList->setFocus();
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
    if (!form->Busy()) std::fprintf(stderr, "warning: Ctrl+C started no copy\n");
    Wait([&] { return !form->Busy(); }, 120000);
    stalls.push_back({"copy of FastLib (Ctrl+C)", probe.Worst()});
    std::printf("copy of FastLib: %.1f s\n", MsSince(start) / 1000);

    QTemporaryDir backup;
    {
        // The folder dialog is the window's own work, not the line's: the stretch is measured
        // from its answer on, and the dialog's own share apart.
        double dialogShare = 0;
        FolderAnswer answer(backup.path(), [&] {
            dialogShare = probe.Worst();
            probe.Reset();
        });
        probe.Reset();
        start = Clock::now();
        form->backUpAction->trigger();
        // A folder the walk has read, clicked while the backup runs, then another: both show
        // from the session's listings while the job goes on.
        QTest::qWait(3000);
        const double duringBackup = ClickFolder(*form, Child(form->RootNode(), "MATH"));
        const double backAgain = ClickFolder(*form, Child(form->RootNode(), "GAMES"));
        if (!form->Busy()) std::fprintf(stderr, "warning: the backup ended before the clicks\n");
        Wait([&] { return !form->Busy(); }, 600000);
        std::printf("click on a folder already read, during the backup: %.0f ms, %.0f ms\n",
                    duringBackup, backAgain);
        stalls.push_back({"backup (from the folder chosen)", probe.Worst()});
        stalls.push_back({"backup's folder dialog opening", dialogShare});
        std::printf("backup: %.1f s\n", MsSince(start) / 1000);
    }

    probe.Reset();
    start = Clock::now();
    form->reconnectButton->click();
    Wait([&] { return !form->Busy(); }, 120000);
    stalls.push_back({"reconnect", probe.Worst()});
    Wait([&] { return !form->Walking(); }, 600000);

    // For comparison: a folder the session has not read, with the walk off.
    MainWindow::WalkAfterConnect = false;
    form.reset();
    form = std::make_unique<MainWindow>();
    form->show();
    Wait([&] { return form->FirstAttemptDone() && !form->Busy(); }, 120000);
    const double firstClick = ClickFolder(*form, Child(form->RootNode(), "MATH"));
    std::printf("for comparison, a click on a folder not yet read: %.0f ms\n", firstClick);

    // Closing during a put's clean-up pause: the blocks have ended (the progress dialog has
    // gone), the clean-up text and the calculator's settling are still owed.
    {
        const QString source = QDir(temp.path()).filePath("Owed");
        QFile file(source);
        if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(20000, 'o'));
        file.close();
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(source)});
        QGuiApplication::clipboard()->setMimeData(data);
        form->pasteAction->trigger();
        Wait([&] { return form->transferDialog->isVisible(); }, 60000);
        Wait([&] { return !form->transferDialog->isVisible(); }, 120000);
        Clock::time_point answered;
        bool gone = false;
        QObject::connect(form.get(), &QObject::destroyed, [&] {
            gone = true;
            std::printf("close during a put's clean-up pause, answer to window gone: %.1f ms%s\n",
                        MsSince(answered),
                        kalix::session::LetGoPending() ? " (the owed pause still running)" : "");
        });
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    for (QPushButton* button : box->findChildren<QPushButton*>())
                        if (button->text() == "Cancel Them and &Close") {
                            answered = Clock::now();
                            button->click();
                        }
        });
        if (form->close()) form.reset();
        if (!gone) std::fprintf(stderr, "warning: the window did not close\n");
        start = Clock::now();
        kalix::session::AwaitAllLetGo();
        std::printf("the worker let go of the line %.0f ms after that\n", MsSince(start));
    }

    std::printf("longest stretch without answering input (2 ms beat):\n");
    for (const auto& [phase, ms] : stalls) std::printf("  %-28s %6.1f ms\n", phase, ms);
    form.reset();
    sim.kill();
    sim.waitForFinished();
    return 0;
}
