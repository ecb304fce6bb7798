// Start-up without a calculator: the error report, the enabled state, the port list, closing.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "tests/common/PortRecords.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"

namespace {

// Drives the main window through start-up and later commands while its port lister offers no
// usable calculator. Create sets the static lister before it builds the window, since the first
// connection attempt already needs it, and returns the window after that attempt. The cases then
// trigger actions, wait until Busy drops and compare the recorded error texts, the status panels
// and the widgets' states. An attempt the user asked for raises an error report; the first one
// leaves only the status bar and the hint panel changed.
const QString kNotConnected =
    "Error (No device connected. Check you are in Xmodem server (RShift RightArrow))";
// What LinkStatus carries when the automatic search finds nothing; the error report for the same
// failure uses kNotConnected.
const QString kNoDevice =
    "No device detected. Check: The cable connection. If the device is turned ON";
// The failure as the status bar keeps it.
const QString kNotConnectedShort =
    "No device connected. Check you are in Xmodem server (RShift RightArrow)";

// Keeps the box's order, so a comparison with a list checks the sorting as well as the contents.
QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
    return items;
}

}  // namespace

// Qt Test runs all cases on one object, so the settings and the error record carry over from case
// to case.
class StartupTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    // Collects captions and texts where the user would get an error box.
    TErrorRecorder errors_;

    // Takes one port name per line; an empty string means no ports. A late first attempt gives
    // only a warning, because QVERIFY returns without a value and cannot stand in a function that
    // returns one.
    std::unique_ptr<MainWindow> Create(const std::string& ports) {
        // Captured by value: the lister is static and is still called after Create has returned.
        MainWindow::PortLister = [ports] { return tests::PortsOfLines(ports); };
        // Emptied before the window starts, so that a box raised by the first attempt would still
        // be in the record when the case looks.
        errors_.clear();
        auto form = StartedWindow();
        if (!form->FirstAttemptDone()) qWarning("the first connection attempt did not end");
        return form;
    }

  private slots:
    void startUpWithoutPortReportsNotConnected() {
        auto form = Create("");
        // Nobody asked for the first attempt: no box, the welcome panel and the status bar say
        // what it found.
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(form->windowTitle(), QString("Corvane Kalix Tethra Kit"));
        QVERIFY(form->FirstAttemptDone());
        QCOMPARE(form->StatusText(0), kNotConnectedShort);
        QCOMPARE(form->StatusText(1), QString("Not connected"));
        // The list's place says what to do.
        QCOMPARE(form->listArea->currentWidget(), form->noCalculatorHint);
        // Only the key words are checked, which leaves the wording of the hint free.
        for (const char* step : {"cable", "RShift", "RightArrow", "Reconnect"})
            QVERIFY2(form->noCalculatorHint->text().contains(step), step);

        QCOMPARE(form->directoryTree->topLevelItemCount(), 1);
        QCOMPARE(form->RootNode()->text(0), QString("Corvane Kalix"));
        QCOMPARE(form->RootNode()->childCount(), 0);
        QCOMPARE(form->objectList->Count(), 0);

        // The casts give both pointers one type, without which the braced list would not compile.
        for (QWidget* control :
             {static_cast<QWidget*>(form->directoryTree), static_cast<QWidget*>(form->objectList)})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        for (QAction* item :
             {form->deleteAction, form->refreshAction, form->pasteAction, form->copyAction})
            QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
        // Properties follows the selection, not the line.
        QVERIFY(!form->propertiesAction->isEnabled());
        QCOMPARE(form->propertiesAction->toolTip(), QString("Nothing is selected"));

        // isHidden asks about the panel alone; isVisible would also be false if merely its parent
        // were not shown.
        QVERIFY(form->waitPanel->isHidden());
        QVERIFY(!form->Busy());
        QVERIFY(form->menuBar()->isEnabled());
        QCOMPARE(form->portList->currentText(), QString("Auto"));
        QCOMPARE(Items(form->speedList), (QStringList{"9600", "4800", "2400", "1200"}));
        QCOMPARE(form->speedList->currentText(), QString("9600"));
    }

    void portListWithoutPortsHoldsAutoAndDisconnect() {
        auto form = Create("");
        QCOMPARE(Items(form->portList), (QStringList{"Auto", "disconnect"}));
    }

    void portListSortsNamesCaseInsensitively() {
        // Names that no system has, so that the automatic search fails at once on each.
        auto form = Create("COM2\ncom10\n/nonexistent/ttyX\nCOM1");
        // Ignoring case, "com10" falls between COM1 and COM2; a plain character order would put it
        // after COM2, as small letters follow capitals. Digits are compared as characters, so 10
        // comes before 2. "Auto" and "disconnect" stand outside the sorting, at the two ends.
        QCOMPARE(Items(form->portList),
                 (QStringList{"Auto", "/nonexistent/ttyX", "COM1", "com10", "COM2", "disconnect"}));
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(form->StatusText(0), kNotConnectedShort);
    }

    // The last character decides: a full stop is added only if it sorts after '.'. In ASCII ')' is
    // 41, ',' 44 and '.' 46, so these stay as they are, while '/' at 47 and '1' at 49 get one.
    void errorTextAddsFullStopAfterCharactersSortingAfterIt_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Port busy"
                                << "Port busy.";
        QTest::newRow("closing bracket") << "Error (x)"
                                         << "Error (x)";
        QTest::newRow("full stop") << "Connection error.\r\nPlease check your connections."
                                   << "Connection error.\r\nPlease check your connections.";
        QTest::newRow("slash sorts after") << "Opening /dev/"
                                           << "Opening /dev/.";
        QTest::newRow("comma sorts before") << "a,"
                                            << "a,";
        QTest::newRow("digit") << "com 1"
                               << "com 1.";
        // There is no last character to compare, and nothing may be added.
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorTextAddsFullStopAfterCharactersSortingAfterIt() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ui::ErrorText(message.toStdString()), shown);
    }

    void failingHandlerIsReportedAndWindowStaysUsable() {
        auto form = Create("");
        errors_.clear();
        // Refresh is disabled without a connection; enabled here, its free-memory request
        // fails.
        form->refreshAction->setEnabled(true);
        form->refreshAction->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !form->Busy(); }, 30000));
        // Exactly one report: a second box for the same failure would fail here too.
        QCOMPARE(errors_.texts, QStringList{kNotConnected});
        QVERIFY(form->waitPanel->isHidden());
        QVERIFY(form->menuBar()->isEnabled());
        QVERIFY(form->connectionBar->isEnabled());
    }

    void speedChangeWithoutCalculatorReportsNotConnected() {
        auto form = Create("");
        errors_.clear();
        form->speedList->setCurrentIndex(1);
        // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user,
        // so the signal is emitted by hand.
        emit form->speedList->activated(1);
        QVERIFY(QTest::qWaitFor([&] { return !form->Busy(); }, 30000));
        QCOMPARE(errors_.texts, QStringList{kNotConnected});
        // The chosen speed stays in the box although the attempt failed.
        QCOMPARE(form->speedList->currentText(), QString("4800"));
        QVERIFY(!form->directoryTree->isEnabled());
    }

    void reconnectWithAutoSearchesAgain() {
        auto form = Create("");
        QStringList statuses;
        // Connected after Create, so the search made at start-up is not among the statuses.
        connect(form.get(), &MainWindow::LinkStatus, this,
                [&](const QString& text) { statuses.append(text); });
        const auto idle = [&] { return QTest::qWaitFor([&] { return !form->Busy(); }, 30000); };
        errors_.clear();
        form->reconnectAction->trigger();
        QVERIFY(idle());
        QCOMPARE(statuses, QStringList{kNoDevice});
        QCOMPARE(form->StatusText(0), kNotConnectedShort);
        // Unlike the first attempt, this one was asked for, so it is reported in a box as well.
        QCOMPARE(errors_.texts, QStringList{kNotConnected});
        // Emptied so that the button's search is counted on its own.
        statuses.clear();
        form->reconnectButton->click();
        QVERIFY(idle());
        QCOMPARE(statuses, QStringList{kNoDevice});
    }

    void closingWhileTheLineWorksAsksFirst() {
        auto form = Create("");
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // A connection attempt under way: "Keep Working" leaves the window open.
        form->reconnectAction->trigger();
        // The action returns while the attempt is still running; the close below relies on that.
        QVERIFY(form->Busy());
        QStringList asked;
        {
            // Must be in place before close(), which does not return until the question is
            // answered. Escape stands for "Keep Working".
            TModalAnswer keep([&](QWidget* modal) {
                asked.append(modal->objectName());
                QTest::keyClick(modal, Qt::Key_Escape);
            });
            QVERIFY(!form->close());
        }
        QCOMPARE(asked, QStringList{"closeQuestion"});
        QVERIFY(form->isVisible());
        // A refused close must not save the placement. The check needs a store in which no earlier
        // case has left one.
        QVERIFY(!QSettings("Corvane", "Ferrow Tethra kit").contains("Form1/Top"));
        // The attempt has to end first, or the next close would ask again.
        QVERIFY(QTest::qWaitFor([&] { return !form->Busy(); }, 30000));

        form->move(40, 50);
        QVERIFY(form->close());
        QSettings stored("Corvane", "Ferrow Tethra kit");
        // Compared with the window's own x, not with 40, since a window manager may put it
        // elsewhere.
        QCOMPARE(stored.value("Form1/Left").toString(), QString::number(form->x()));
        QCOMPARE(stored.value("Form1/Visible").toString(), QString("1"));
        // The session ended with the window: no line is open.
        QVERIFY(form->Connection().port.empty());
    }

    void storedPlacementIsAppliedAtCreation() {
        MainWindow::PortLister = [] { return kalix::session::PortList(); };
        // Measured before the values below are stored, to have a height to compare with.
        const QSize firstStart = MainWindow().size();
        {
            QSettings stored("Corvane", "Ferrow Tethra kit");
            // One usable and one broken value, which shows that each is judged alone: the width
            // becomes 510 though the height cannot be read.
            stored.setValue("Form1/Width", "510");
            stored.setValue("Form1/Height", "not a number");
            stored.setValue("Form1/Visible", "1");
        }
        QList<bool> shownAtReport;
        // Notes for each report whether a main window was visible at that moment. It refers to a
        // local list, so it has to be replaced before the case returns.
        ui::SetErrorReport([&](const QString&, const QString&) {
            bool shown = false;
            for (QWidget* window : QApplication::topLevelWidgets())
                shown = shown || (qobject_cast<MainWindow*>(window) && window->isVisible());
            shownAtReport.append(shown);
        });
        // Built directly, without a call to show, so that only the stored "1" can make it visible.
        auto form = std::make_unique<MainWindow>();
        // The stored visibility shows the window once its creation has ended; the first
        // connection attempt follows.
        QVERIFY(form->isVisible());
        // No event loop has run since the constructor, so the first attempt cannot have reported
        // yet.
        QVERIFY(shownAtReport.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return form->FirstAttemptDone(); }, 60000));
        // Puts back a report that fills errors_, for the cases that follow.
        ui::SetErrorReport([this](const QString& caption, const QString& text) {
            errors_.captions.append(caption);
            errors_.texts.append(text);
        });
        QCOMPARE(form->width(), 510);
        QCOMPARE(form->height(), firstStart.height());  // the broken value keeps the first one
        // The start-up failure goes to the status bar and the welcome panel, never a box.
        QCOMPARE(shownAtReport, QList<bool>{});
        QCOMPARE(form->StatusText(0), kNotConnectedShort);
        QCOMPARE(form->listArea->currentWidget(), form->noCalculatorHint);
        // Removes the whole group, so that later windows do not take up the width of 510.
        QSettings("Corvane", "Ferrow Tethra kit").remove("Form1");
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
