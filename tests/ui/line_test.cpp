// The window and a line that changes under it: ports that appear and vanish, a calculator whose
// terminal goes away mid-session, and calculator bytes shown as the Latin-1 characters they are.
#include "link/Line.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "tests/common/PortRecords.h"
#include "tests/ui/TransferSupport.h"
#include "ui/PortList.h"

namespace {

QStringList Entries(const QComboBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries.append(list->itemText(i));
    return entries;
}

// A fixed port name that can be pointed at any terminal, as a device node stays the same
// name when its adapter comes back.
bool PointLink(const QString& link, const std::string& terminal) {
    QFile::remove(link);
    return QFile::link(QString::fromStdString(terminal), link);
}

}  // namespace

class LineTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TPrivateTemp temp_;
    TNoFolderMount noMount_;  // Copy fetches at once here
    TErrorRecorder errors_;

  private slots:
    void init() { errors_.clear(); }

    void thePortListIsReadAgainEachTimeItOpens_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selected");  // index chosen in the list as read before
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("adapter plugged in")
            << "" << 0 << "/dev/ttyUSB0" << QStringList{"Auto", "/dev/ttyUSB0", "disconnect"};
        QTest::newRow("adapter pulled out") << "/dev/ttyUSB0\n/dev/ttyACM0" << 0 << "/dev/ttyACM0"
                                            << QStringList{"Auto", "/dev/ttyACM0", "disconnect"};
        QTest::newRow("sorted, case-insensitive")
            << "" << 0 << "/dev/ttyUSB1\n/dev/ttyACM0\n/dev/ttyusb0"
            << QStringList{"Auto", "/dev/ttyACM0", "/dev/ttyusb0", "/dev/ttyUSB1", "disconnect"};
        // The selection is the user's: a port that went away stays while it is chosen.
        QTest::newRow("selected port pulled out")
            << "/dev/ttyACM0\n/dev/ttyUSB0" << 2 << "/dev/ttyACM0"
            << QStringList{"Auto", "/dev/ttyACM0", "/dev/ttyUSB0", "disconnect"};
    }
    void thePortListIsReadAgainEachTimeItOpens() {
        QFETCH(QString, before);
        QFETCH(int, selected);
        QFETCH(QString, now);
        QFETCH(QStringList, entries);
        auto ports = std::make_shared<std::string>(before.toStdString());
        MainWindow::PortLister = [ports] { return tests::PortsOfLines(*ports); };
        MainWindow form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The tool bar is greyed out while the first attempt looks for a calculator.
        QVERIFY(QTest::qWaitFor([&] { return form.FirstAttemptDone(); }, 60000));
        const QString chosen = form.portList->itemText(selected);
        form.portList->setCurrentIndex(selected);

        *ports = now.toStdString();
        // The arrow opens the list; the field beside it takes a typed path.
        QTest::mouseClick(form.portList, Qt::LeftButton, Qt::NoModifier,
                          QPoint(form.portList->width() - 6, form.portList->height() / 2));
        QVERIFY(QTest::qWaitFor([&] { return form.portList->view()->isVisible(); }, 5000));
        form.portList->hidePopup();
        QCOMPARE(Entries(form.portList), entries);
        QCOMPARE(form.portList->currentText(), chosen);
    }

    void aLineThatDiesPutsTheWindowInItsNoLineStateAndReconnectOpensItAgain() {
        QTemporaryDir links;
        const QString port = links.filePath("ttyKALIX");
        auto first = std::make_unique<sim::VirtualCalculator>();
        QVERIFY(PointLink(port, first->TerminalPath()));
        MainWindow::PortLister = [port] { return tests::PortsAt({port.toStdString()}); };
        MainWindow form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const auto idle = [&] { return QTest::qWaitFor([&] { return !form.Busy(); }, 30000); };
        QVERIFY(QTest::qWaitFor([&] { return form.FirstAttemptDone(); }, 60000));
        form.portList->setCurrentIndex(form.portList->findText(port));
        form.onPortChosen();
        QVERIFY(idle());
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(form.Connected());
        QCOMPARE(form.Connection().port, port.toStdString());
        form.directoryTree->setCurrentItem(form.RootNode());

        // The terminal closes, as when an adapter is pulled out; the next command finds out.
        first.reset();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(idle());

        QCOMPARE(errors_.texts, QStringList{kalix::ConnectionError});
        QVERIFY(!form.Connected());
        QVERIFY(form.Connection().port.empty());
        QCOMPARE(form.StatusText(0), QString("The line to the calculator was lost"));
        QVERIFY(!form.objectList->isEnabled());
        QVERIFY(!form.directoryTree->isEnabled());
        for (QAction* item : {form.deleteAction, form.pasteAction, form.copyAction})
            QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
        QVERIFY(!form.Busy());
        QVERIFY(form.waitPanel->isHidden());
        QCOMPARE(form.listArea->currentWidget(), form.noCalculatorHint);
        QVERIFY(form.noCalculatorHint->text().contains("The line to the calculator was lost"));

        // F5 again says that the line is gone, not that no device was ever connected.
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(idle());
        QCOMPARE(errors_.texts.size(), 2);
        QVERIFY2(errors_.texts.last().startsWith("The line to the calculator was lost"),
                 qPrintable(errors_.texts.last()));

        // The adapter comes back under the same name, with another calculator behind it.
        sim::Options fresh;
        fresh.seed = false;
        sim::VirtualCalculator second(fresh);
        second.Put("", sim::Entry{"Fresh", false, sim::kStringType, "back again, fresh", {}});
        QVERIFY(PointLink(port, second.TerminalPath()));
        QTest::mouseClick(form.reconnectButton, Qt::LeftButton);
        QVERIFY(idle());

        QCOMPARE(errors_.texts.size(), 2);
        QVERIFY(form.Connected());
        QVERIFY(form.objectList->isEnabled());
        QCOMPARE(form.objectList->Count(), 1);
        QCOMPARE(form.objectList->Caption(0), QString("Fresh"));
        QCOMPARE(form.StatusText(0), QString("Kalix XModem server 2.1"));
    }

    void calculatorBytesShowAsLatin1InTheProgressDialog() {
        TConnectedWindow w;
        // "CaféÖ" as the calculator stores it: one byte a character.
        const std::string name = "Caf\xE9\xD6";
        w.calculator->Put(
            "", sim::Entry{name, false, sim::kStringType, "a name the PC shows in Latin-1", {}});
        w.form->refresh();
        QVERIFY(w.WaitForIdle());
        const QString shown = QString::fromLatin1(name.c_str());
        QCOMPARE(shown, QString("Caf\u00E9\u00D6"));
        QVERIFY(w.Captions().contains(shown));

        QStringList titles;
        QStringList labels;
        QStringList statuses;
        QTimer look;
        TransferDialog* dialog = w.form->transferDialog;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!dialog->isVisible()) return;
            if (!titles.contains(dialog->windowTitle())) titles.append(dialog->windowTitle());
            const QString label = dialog->statusLabel->text();
            if (!label.isEmpty() && !labels.contains(label)) labels.append(label);
            if (!statuses.contains(w.form->StatusText(0))) statuses.append(w.form->StatusText(0));
        });
        look.start(5);
        w.SelectOnly({shown});
        w.form->copyAction->trigger();
        QVERIFY(w.WaitForIdle());
        look.stop();

        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(titles, QStringList{"Copying " + shown});
        for (const QString& label : labels)
            QVERIFY2(!label.contains(QChar::ReplacementCharacter), qPrintable(label));
        // The status bar named the object while it copied it, and says "Ready" after.
        QVERIFY2(statuses.contains("Copying " + shown), qPrintable(statuses.join(" | ")));
        QCOMPARE(w.form->StatusText(0), QString("Ready"));
    }
};

QTEST_MAIN(LineTest)
#include "line_test.moc"
