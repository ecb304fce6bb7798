// Why no calculator, in the window: after a failed attempt the welcome panel shows the first
// finding of the check, the same the tool reports first, with Details; Check Connection in the
// Help menu asks the line and opens it again afterwards.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "sim/VirtualCalculator.h"
#include "tests/common/PortRecords.h"
#include "tests/common/PtyPeer.h"
#include "tests/common/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ConnectionCheckDialog.h"
#include "ui/MainWindow.h"

namespace {

namespace fs = std::filesystem;

// sleep with the port as its input, as a terminal program holds one; it ends with the test.
class PortHolder {
  public:
    explicit PortHolder(const std::string& port) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(port.c_str(), O_RDONLY | O_NOCTTY);
            if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) ::_exit(127);
            // Not the test's end of the terminal: who holds that serves the port.
            for (int other = 3; other < 1024; ++other) ::close(other);
            ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const fs::path input = "/proc/" + std::to_string(pid_) + "/fd/0";
        (void)QTest::qWaitFor(
            [&] {
                std::error_code ec;
                return fs::read_symlink(input, ec) == port &&
                       ReadFile("/proc/" + std::to_string(pid_) + "/comm") == "sleep\n";
            },
            5000);
    }
    ~PortHolder() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

  private:
    pid_t pid_ = -1;
};

// The first failure the tool reports for the port, without its verdict.
QString ToolsFirstFailure(const std::string& port) {
    const std::string command = std::string(TETHRA_BINARY) + " doctor -p " + port;
    FILE* tool = ::popen(command.c_str(), "r");
    std::string out;
    for (char buffer[512]; std::fgets(buffer, sizeof buffer, tool);) out += buffer;
    ::pclose(tool);
    const std::size_t at = out.find("FAILED   ");
    if (at == std::string::npos) return {};
    const std::size_t end = out.find('\n', at);
    return QString::fromStdString(out.substr(at + 9, end - at - 9));
}

ConnectionCheckDialog* OpenDialog(MainWindow& form) {
    ConnectionCheckDialog* dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] { return (dialog = form.findChild<ConnectionCheckDialog*>()) && dialog->isVisible(); },
        10000);
    return dialog;
}

}  // namespace

class ConnectionCheckTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TErrorRecorder errors_;

  private slots:
    void init() { MainWindow::WalkAfterConnect = false; }

    void welcomePanelShowsTheToolsFirstFindingWithDetails() {
        PtyPeer far;
        PortHolder holder(far.Path());
        MainWindow::PortLister = [] { return kalix::session::PortList(); };
        MainWindow::StartPort = QString::fromStdString(far.Path());
        auto form = std::make_unique<MainWindow>();
        QSignalSpy shown(form.get(), &MainWindow::CheckShown);

        form->show();
        MainWindow::StartPort.clear();
        QVERIFY(QTest::qWaitFor([&] { return shown.count() == 1; }, 20000));
        QVERIFY(form->LastCheck().has_value());
        const kalix::session::Finding* first = form->LastCheck()->FirstProblem();
        QVERIFY(first);
        const QString text = QString::fromStdString(first->text);
        QCOMPARE(text, ToolsFirstFailure(far.Path()));
        QVERIFY2(text.contains(" is open in sleep (process "), qPrintable(text));
        QCOMPARE(form->listArea->currentWidget(), form->noCalculatorHint);
        const QString panel = form->noCalculatorHint->text();
        QVERIFY2(panel.contains(ui::FindingHtml(*first)), qPrintable(panel));
        QVERIFY(panel.contains("Details\u2026"));
        QVERIFY(panel.contains("Check Connection\u2026"));
        // The welcome panel's check asks nothing of the line the user may take at once.
        QCOMPARE(QString::fromStdString(far.AllReceived()).count('V'), 1);

        // Details: the whole report of that check, not run again.
        emit form->noCalculatorHint->linkActivated("details");
        ConnectionCheckDialog* dialog = OpenDialog(*form);
        QVERIFY(dialog);
        QVERIFY(!dialog->Running());
        QCOMPARE(dialog->Report().findings.size(), form->LastCheck()->findings.size());
        QVERIFY(dialog->reportView->toPlainText().contains(text));
        QVERIFY(dialog->reportView->toPlainText().contains("Fix: Close sleep, or end it: kill "));
        dialog->closeButton->click();
        QVERIFY(QTest::qWaitFor([&] { return !form->Busy(); }, 5000));
        QCOMPARE(errors_.texts, QStringList());
    }

    void helpMenuAsksTheLineAndOpensItAgainAfter() {
        sim::VirtualCalculator calculator;
        MainWindow::PortLister = [&] { return tests::PortsAt({calculator.TerminalPath()}); };
        auto form = StartedWindow();
        QVERIFY(form->Connected());
        QVERIFY(form->helpMenu->actions().contains(form->checkConnectionAction));
        form->checkConnectionAction->trigger();
        ConnectionCheckDialog* dialog = OpenDialog(*form);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitFor([&] { return !dialog->Running(); }, 20000));
        QVERIFY(dialog->Report().CalculatorAnswered());
        QCOMPARE(dialog->Report().port, calculator.TerminalPath());
        QVERIFY2(dialog->summaryLabel->text().contains("A calculator answered on"),
                 qPrintable(dialog->summaryLabel->text()));
        // The window let go of its line for the check: it connects again once it closes.
        QVERIFY(!form->Connected());
        dialog->closeButton->click();
        QVERIFY(QTest::qWaitFor([&] { return form->Connected() && !form->Busy(); }, 20000));
        QCOMPARE(errors_.texts, QStringList());
    }
};

QTEST_MAIN(ConnectionCheckTest)
#include "connection_check_test.moc"
