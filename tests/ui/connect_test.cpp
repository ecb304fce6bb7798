// The connection controls against the virtual calculator: disconnect, reconnect, "Auto", and the
// guard that keeps a second operation off the line.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <variant>

#include "sim/VirtualCalculator.h"
#include "tests/common/PortRecords.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"

// Drives one MainWindow against a simulated calculator through its port list, its actions and
// typed paths. The tests judge the outcome from three records: the list commands the calculator
// received, the status texts the window emitted, and the errors reported. Window and calculator
// are shared, and Qt Test runs the slots in the order they are declared, so each test starts from
// the connection the one before it left. The disconnect test, for one, leaves the line closed for
// the next to open.
class ConnectTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    // Not emptied between tests: one that provokes an error has to clear it, or the later checks
    // for an empty list fail.
    TErrorRecorder errors_;
    // Declared before form_, so it is also destroyed after it if cleanupTestCase never ran.
    std::unique_ptr<sim::VirtualCalculator> calculator_;
    std::unique_ptr<MainWindow> form_;
    // Filled by the connection made in initTestCase; a test clears it just before the action whose
    // texts it examines.
    QStringList statuses_;

    // How many listings the calculator has sent.
    qsizetype Listings() const {
        // Counts since the calculator was created, so tests note the number first and compare the
        // difference.
        return std::ranges::count(calculator_->CommandLettersReceived(), kalix::cmdList);
    }
    // Runs the event loop while waiting. It returns true at once when nothing is going on, so the
    // operation must already have been started or queued.
    bool WaitForIdle() {
        return QTest::qWaitFor([&] { return !form_->Busy(); }, 30000);
    }

    // Chooses an entry as a user would. Qt emits activated for user choices and not for
    // setCurrentIndex, hence the emit by hand. A failed QVERIFY leaves just this helper, and the
    // calling test goes on.
    void Choose(QComboBox* box, const QString& text) {
        const int index = box->findText(text);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        emit box->activated(index);
        QVERIFY(WaitForIdle());
    }

  private slots:
    void initTestCase() {
        calculator_ = std::make_unique<sim::VirtualCalculator>();
        const std::string terminal = calculator_->TerminalPath();
        // Set before the window exists, so that its first attempt already sees this one terminal
        // and no real ports of the machine.
        MainWindow::PortLister = [terminal] { return tests::PortsAt({terminal}); };
        form_ = StartedWindow();
        QVERIFY(form_->FirstAttemptDone());
        // Connected after the first attempt has ended, so statuses_ holds nothing from the
        // start-up.
        connect(form_.get(), &MainWindow::LinkStatus, this,
                [this](const QString& text) { statuses_.append(text); });
        QCOMPARE(errors_.texts, QStringList());
        // A first attempt that fails says why only in the status bar.
        QVERIFY2(form_->Connected(), qPrintable(form_->StatusText(0)));
    }

    void cleanupTestCase() {
        // The window goes first, while the calculator at the other end of its line still exists.
        form_.reset();
        calculator_.reset();
    }

    void disconnectKeepsTheContentsDisabled() {
        const int items = form_->objectList->Count();
        const int nodes = form_->RootNode()->childCount();
        // With an empty list or tree, the equal counts after the disconnect would prove nothing.
        QVERIFY(items > 0 && nodes > 0);

        Choose(form_->portList, "disconnect");
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(form_->Connection().port.empty());
        QVERIFY(!form_->Connected());
        QVERIFY(!form_->directoryTree->isEnabled());
        QVERIFY(!form_->objectList->isEnabled());
        QCOMPARE(form_->objectList->Count(), items);
        QCOMPARE(form_->RootNode()->childCount(), nodes);
        // No longer the calculator's version and memory: they are not there to be had.
        QCOMPARE(form_->StatusText(0), QString("Not connected"));
        QCOMPARE(form_->StatusText(1), QString());
        QCOMPARE(form_->listArea->currentWidget(), form_->objectList);
        QVERIFY(form_->waitPanel->isHidden());
    }

    void choosingThePortConnectsAndReadsTheTopAgain() {
        const QString terminal = QString::fromStdString(calculator_->TerminalPath());
        const qsizetype before = Listings();
        statuses_.clear();
        Choose(form_->portList, terminal);
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(form_->Connected());
        QVERIFY(form_->directoryTree->isEnabled());
        QCOMPARE(Listings(), before + 1);
        QVERIFY(statuses_.contains("Opening Comm " + terminal));
        QVERIFY(statuses_.contains("Device connected on " + terminal));
        QCOMPARE(form_->Connection().port, terminal.toStdString());

        // The same port again: the line is opened afresh and the top directory read again.
        statuses_.clear();
        form_->reconnectButton->click();
        QVERIFY(WaitForIdle());
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(statuses_.contains("Opening Comm " + terminal));
        // Counted from the same start as above: one listing for choosing the port, one for the
        // reconnect.
        QCOMPARE(Listings(), before + 2);
        QCOMPARE(form_->objectList->Count(), static_cast<int>(calculator_->List("").size()));
        QCOMPARE(form_->StatusText(0), QString("Kalix XModem server 2.1"));
        QVERIFY(form_->StatusText(1).startsWith("Free mem: "));
    }

    void autoFindsTheCalculatorThenReadsTheTop() {
        form_->directoryTree->setCurrentItem(form_->RootNode());
        form_->portList->setCurrentIndex(0);  // "Auto": the search reports its opening
        statuses_.clear();
        form_->reconnectAction->trigger();
        QVERIFY(WaitForIdle());
        QCOMPARE(errors_.texts, QStringList());
        const qsizetype listed = statuses_.indexOf("Get list of files from device");
        const qsizetype opened = statuses_.indexOf(
            "Opening Comm " + QString::fromStdString(calculator_->TerminalPath()));
        // indexOf gives -1 for a missing text. With opened at 0 and listed at -1 the second
        // condition fails, so the pair proves both texts present and in order.
        QVERIFY2(opened >= 0 && listed > opened, qPrintable(statuses_.join(" | ")));
        QVERIFY(form_->Connected());
        QCOMPARE(form_->Connection().port, calculator_->TerminalPath());
        QCOMPARE(form_->StatusText(0), QString("Kalix XModem server 2.1"));
        // The list says which port "Auto" found, and still means "Auto".
        const QString found = "Auto: " + QString::fromStdString(calculator_->TerminalPath());
        QCOMPARE(form_->portList->currentText(), found);
        QCOMPARE(form_->portList->itemText(0), found);
        QVERIFY(std::holds_alternative<kalix::session::AutoPort>(form_->portList->Choice()));
    }

    void aPathTypedIntoThePortListIsTriedAsAPort() {
        // A second virtual calculator whose terminal the list does not offer.
        sim::VirtualCalculator other;
        const QString path = QString::fromStdString(other.TerminalPath());
        // The path must not match an entry, or this would test choosing from the list instead of
        // typing.
        QCOMPARE(form_->portList->findText(path), -1);
        QLineEdit* edit = form_->portList->lineEdit();
        QVERIFY(edit);
        // Selected so that the typed path replaces the text in the box instead of being inserted
        // into it.
        edit->selectAll();
        QTest::keyClicks(edit, path);
        statuses_.clear();
        QTest::keyClick(edit, Qt::Key_Return);
        // Waiting for idle alone could succeed before the attempt begins; the new port shows that
        // it took place.
        QVERIFY(QTest::qWaitFor(
            [&] { return form_->Connection().port == other.TerminalPath() && !form_->Busy(); },
            30000));
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(form_->Connected());
        // This calculator is new here, so a single listing is enough to show that the window read
        // from it.
        QVERIFY(std::ranges::count(other.CommandLettersReceived(), kalix::cmdList) >= 1);

        // A typed path where no port is: the failure is reported, nothing else changes.
        edit->selectAll();
        QTest::keyClicks(edit, "/nonexistent/ttyTyped");
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !errors_.texts.isEmpty() && !form_->Busy(); }, 30000));
        // One attempt for one Enter.
        QTest::qWait(300);
        QVERIFY2(errors_.texts.size() == 1, qPrintable(errors_.texts.join(" | ")));
        QVERIFY(!form_->Connected());
        // The expected error is taken out, since the tests after this one compare with an empty
        // list.
        errors_.clear();
        // Back to the first calculator for what follows.
        Choose(form_->portList, QString::fromStdString(calculator_->TerminalPath()));
        // The second calculator ends with this test, so the window has to be back on the first by
        // now.
        QVERIFY(form_->Connected());
    }

    // The port box names the calculator shown, whatever came before: A, a typed B, then A typed
    // again shows A's listing and free memory, not B's.
    void aPortTypedAfterAnotherShowsThatCalculator() {
        sim::VirtualCalculator other;
        // A marker object that tells the two listings apart.
        other.Put("", {"ONLYONB", false, sim::kStringType, "b", {}});
        const QString a = QString::fromStdString(calculator_->TerminalPath());
        const QString b = QString::fromStdString(other.TerminalPath());
        QLineEdit* edit = form_->portList->lineEdit();
        const auto typeAndEnter = [&](const QString& path, sim::VirtualCalculator& shown) {
            edit->selectAll();
            QTest::keyClicks(edit, path);
            QTest::keyClick(edit, Qt::Key_Return);
            QVERIFY(QTest::qWaitFor(
                [&] { return form_->Connection().port == shown.TerminalPath() && !form_->Busy(); },
                30000));
            QCOMPARE(form_->portList->currentText(), path);
            QStringList names;
            for (int i = 0; i < form_->objectList->Count(); ++i)
                names.append(form_->objectList->Caption(i));
            // Comparing addresses makes this work both ways: the marker must be listed for B and
            // absent for A.
            QCOMPARE(names.contains("ONLYONB"), &shown == &other);
            QCOMPARE(names.size(), static_cast<qsizetype>(shown.List("").size()));
            QVERIFY(form_->StatusText(1).startsWith("Free mem: "));
        };
        typeAndEnter(a, *calculator_);
        const QString memoryOfA = form_->StatusText(1);
        typeAndEnter(b, other);
        // If both calculators had the same free memory, the last comparison could not tell A's
        // figure from one left over from B.
        QVERIFY(form_->StatusText(1) != memoryOfA);
        typeAndEnter(a, *calculator_);
        QCOMPARE(form_->StatusText(1), memoryOfA);
        QCOMPARE(errors_.texts, QStringList());
    }

    void commandsWaitInTheQueueWhileOneRuns() {
        form_->directoryTree->setCurrentItem(form_->RootNode());
        // Findings are collected inside the slot and compared after the wait, because a failed
        // QVERIFY in the lambda would not stop the test.
        QStringList wrong;
        bool tried = false;
        std::size_t queued = 0;
        const QMetaObject::Connection hook =
            connect(form_.get(), &MainWindow::LinkStatus, this, [&](const QString&) {
                // The refresh triggered below reports statuses too; without this guard each of
                // them would queue yet another refresh. The flag is set before the trigger, so a
                // nested call returns as well.
                if (tried) return;
                tried = true;
                // Nothing greys out while the line works.
                for (QMenu* menu :
                     {form_->fileMenu, form_->editMenu, form_->viewMenu, form_->helpMenu})
                    if (!menu->menuAction()->isEnabled()) wrong.append(menu->title() + " disabled");
                if (!form_->connectionBar->isEnabled()) wrong.append("tool bar disabled");
                if (!form_->Busy()) wrong.append("not busy");
                // A second refresh waits behind the first.
                form_->refreshAction->trigger();
                // Read right after the trigger, when the running refresh and the waiting one
                // should both be there: at least 2.
                queued = form_->SessionOf()->Operations().size();
            });
        const qsizetype before = Listings();
        statuses_.clear();
        form_->refreshAction->trigger();
        QVERIFY(WaitForIdle());
        // The lambda refers to locals of this test, so it must be gone before they are.
        disconnect(hook);
        QVERIFY(tried);
        QCOMPARE(wrong, QStringList());
        QVERIFY(queued >= 2);
        QCOMPARE(errors_.texts, QStringList());
        // One listing for the refresh triggered here and one for that from the slot: the second
        // was neither dropped nor merged.
        QCOMPARE(Listings(), before + 2);
        // Both refreshes used the line already open.
        QVERIFY(!statuses_.join('\n').contains("Opening"));
        QCOMPARE(form_->directoryTree->currentItem(), form_->RootNode());
        QCOMPARE(form_->objectList->Count(), static_cast<int>(calculator_->List("").size()));
        QVERIFY(!form_->Busy());
        // The button may disappear somewhat later than the work ends, so it gets a wait of its
        // own.
        QVERIFY(QTest::qWaitFor([&] { return form_->operationsButton->isHidden(); }, 5000));
    }
};

QTEST_MAIN(ConnectTest)
#include "connect_test.moc"
