// The status bar says the present state: connected (version, free memory), what runs, "Ready"
// after an operation, not connected, the last failure; its first panel takes the spare width.
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <memory>

#include "tests/common/PortRecords.h"
#include "tests/ui/TransferSupport.h"

namespace {

void Choose(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

bool Idle(const MainWindow& form) {
    return QTest::qWaitFor([&] { return !form.Busy(); }, 30000);
}

}  // namespace

class StatusBarTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TPrivateTemp temp_;
    TNoFolderMount noMount_;  // the copy fetches at once, so that its status shows
    TErrorRecorder errors_;

  private slots:
    void followsThePresentState() {
        TConnectedWindow w;
        MainWindow& form = *w.form;
        const QString version = "Kalix XModem server 2.1";
        QCOMPARE(form.StatusText(0), version);
        QVERIFY(form.StatusText(1).startsWith("Free mem: "));

        // While a copy runs the panel names it; once it has ended, "Ready".
        QStringList during;
        TProgressWatch watch(form, [&](TransferDialog*) { during.append(form.StatusText(0)); });
        w.SelectOnly({"Notes"});
        form.copyAction->trigger();
        QVERIFY(Idle(form));
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(watch.shown, 1);
        QVERIFY2(during.first().contains("Copying"), qPrintable(during.join(" | ")));
        QCOMPARE(form.StatusText(0), QString("Ready"));
        QVERIFY(form.StatusText(1).startsWith("Free mem: "));

        // Reading a folder shows the connected state again.
        form.refreshAction->trigger();
        QVERIFY(Idle(form));
        QCOMPARE(form.StatusText(0), version);

        Choose(form.portList, "disconnect");
        QVERIFY(Idle(form));
        QCOMPARE(form.StatusText(0), QString("Not connected"));
        QCOMPARE(form.StatusText(1), QString());

        const QString terminal = QString::fromStdString(w.calculator->TerminalPath());
        Choose(form.portList, terminal);
        QVERIFY(Idle(form));
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(form.StatusText(0), version);
        QVERIFY(form.StatusText(1).startsWith("Free mem: "));
        QCOMPARE(form.listArea->currentWidget(), form.objectList);
    }

    void aFailureStaysAndTheListSaysWhatToDo() {
        const QString missing = "/nonexistent/ttyTethra";
        TConnectedWindow w;
        MainWindow& form = *w.form;
        const std::string terminal = w.calculator->TerminalPath();
        MainWindow::PortLister = [terminal, missing] {
            return tests::PortsAt({terminal, missing.toStdString()});
        };
        form.portList->Lister = MainWindow::PortLister;
        form.portList->Reload();
        Choose(form.portList, missing);
        QVERIFY(Idle(form));
        QCOMPARE(errors_.texts.size(), 1);
        QVERIFY(!form.Connected());
        // The failure's first line, as the box showed it.
        const QString shown = form.StatusText(0);
        QVERIFY(shown.size() > 10);
        QVERIFY2(errors_.texts.first().contains(shown),
                 qPrintable(shown + " | " + errors_.texts.first()));
        QCOMPARE(form.StatusText(1), QString("Not connected"));
        QCOMPARE(form.listArea->currentWidget(), form.noCalculatorHint);
    }

    void firstPanelTakesTheSpareWidth() {
        MainWindow::PortLister = [] { return kalix::session::PortList(); };
        auto form = StartedWindow();
        QVERIFY(form->FirstAttemptDone());
        const QString failure = form->StatusText(0);
        QVERIFY(failure.size() > 40);
        form->resize(900, 500);
        QVERIFY(QTest::qWaitFor([&] { return form->statusLine->width() == 900; }, 5000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QLabel* first = form->statusPanels[0];
        QLabel* second = form->statusPanels[1];
        // Whole while there is room: the old fixed 250 pixels cut this text.
        QVERIFY2(first->fontMetrics().horizontalAdvance(failure) <= first->contentsRect().width(),
                 qPrintable(QString::number(first->width())));
        QVERIFY(second->fontMetrics().horizontalAdvance(second->text()) <=
                second->contentsRect().width());
        // The spare width goes to the first panel, not to an empty second one.
        QVERIFY(first->width() > 900 - second->width() - 60);
        // A narrow window cuts it, but never grows for it, and the tip has it whole.
        form->resize(300, 300);
        QVERIFY(QTest::qWaitFor([&] { return form->width() == 300; }, 5000));
        QCOMPARE(first->toolTip(), failure);
    }
};

QTEST_MAIN(StatusBarTest)
#include "statusbar_test.moc"
