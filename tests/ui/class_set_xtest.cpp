// The window's jobs on every calculator at once, on a real X server: the port chooser lists the
// machine's ports and the window's own, ticks the window's own the first time and the last set
// after, and takes a typed path; Send Files to All reaches each calculator chosen while a port
// without a calculator keeps its row and counts as failed; Back Up All puts each into a folder
// of its own, and a Cancel ends one calculator's job alone; five ports of every kind each get a
// row and the summary names every failure.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "tests/common/PortRecords.h"
#include "tests/ui/JobAnswers.h"
#include "tests/ui/TransferSupport.h"
#include "ui/ClassSetDialog.h"
#include "ui/PortChooser.h"

namespace {

// What the port chooser showed, and how it was answered: paths typed in, then every row ticked
// (or left as shown), then OK.
class TChooserAnswer : public QObject {
  public:
    TChooserAnswer(QStringList typed, bool tickAll) : typed_(std::move(typed)), tickAll_(tickAll) {
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            auto* chooser = qobject_cast<PortChooser*>(QApplication::activeModalWidget());
            if (!chooser || !chooser->isVisible()) return;
            timer_.stop();
            QTableWidget& table = *chooser->table;
            for (int row = 0; row < table.rowCount(); ++row) {
                shown.append(table.item(row, PortChooser::PortColumn)->text());
                labels.append(table.item(row, PortChooser::LabelColumn)->text());
                if (table.item(row, PortChooser::PortColumn)->checkState() == Qt::Checked)
                    ticked.append(shown.back());
            }
            for (const QString& path : typed_) {
                QTest::keyClicks(chooser->typedEdit, path);
                QTest::keyClick(chooser->typedEdit, Qt::Key_Return);
            }
            if (tickAll_)
                for (int row = 0; row < table.rowCount(); ++row)
                    table.item(row, PortChooser::PortColumn)->setCheckState(Qt::Checked);
            QTest::mouseClick(chooser->okButton, Qt::LeftButton);
        });
        timer_.start(20);
    }
    QStringList shown, labels, ticked;

  private:
    QStringList typed_;
    bool tickAll_;
    QTimer timer_;
};

ClassSetDialog* VisibleClassSet() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<ClassSetDialog*>(window); d && d->isVisible()) return d;
    return nullptr;
}

}  // namespace

class ClassSetTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TPrivateTemp temp_;
    TErrorRecorder errors_;
    QTemporaryDir work_;
    std::vector<std::unique_ptr<sim::VirtualCalculator>> calcs_;
    std::unique_ptr<sim::VirtualCalculator> silent_;
    std::unique_ptr<MainWindow> form_;

    // The window on the first calculator, a path given to it that the machine does not list.
    // The machine lists the second calculator and the port where none answers; the third is a
    // path the user types.
    void StartWindow() {
        std::string ports = calcs_[1]->TerminalPath() + "\n" + silent_->TerminalPath() + "\n";
        MainWindow::PortLister = [ports] { return tests::PortsOfLines(ports); };
        MainWindow::StartPort = QString::fromStdString(calcs_[0]->TerminalPath());
        form_ = StartedWindow();
        QVERIFY(form_->FirstAttemptDone());
        QVERIFY(form_->Connected());
    }
    QString PathOf(const sim::VirtualCalculator& calc) const {
        return QString::fromStdString(calc.TerminalPath());
    }
    // Runs the action to its dialog's end; the dialog is left open.
    ClassSetDialog* RunToEnd(QAction* action, const QString& choice,
                             const std::function<void(ClassSetDialog&)>& meanwhile = {}) {
        TFolderAnswer answer(choice);
        action->trigger();
        ClassSetDialog* dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = VisibleClassSet()) != nullptr; }, 30000))
            return nullptr;
        if (meanwhile) meanwhile(*dialog);
        if (!QTest::qWaitFor([&] { return dialog->Finished(); }, 120000)) return nullptr;
        return dialog;
    }
    QString StateText(ClassSetDialog& d, int row) {
        return d.table->item(row, ClassSetDialog::StateColumn)->text();
    }
    // The dialog's row of a calculator: rows go in the order "Auto" tries the ports.
    static int RowOf(ClassSetDialog& d, const sim::VirtualCalculator& calc) {
        for (int row = 0; row < d.Rows(); ++row)
            if (d.table->item(row, ClassSetDialog::LabelColumn)->text().toStdString() ==
                calc.TerminalPath())
                return row;
        return -1;
    }

  private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != "xcb")
            QFAIL("needs an X server: runs under xvfb-run (tests/ui/run-under-xvfb)");
        // Three calculators and a port where none answers, for every test: the second test
        // finds the set the first one chose.
        sim::Options options;
        options.seed = true;
        for (int i = 0; i < 3; ++i)
            calcs_.push_back(std::make_unique<sim::VirtualCalculator>(options));
        silent_ = std::make_unique<sim::VirtualCalculator>(options);
        silent_->SetOnline(false);
    }
    void init() { errors_.clear(); }
    void cleanup() {
        form_.reset();
        MainWindow::StartPort.clear();
    }
    void cleanupTestCase() {
        calcs_.clear();
        silent_.reset();
    }

    void sendFilesToAllReachesEveryCalculatorChosen() {
        StartWindow();
        QByteArray quiz(3000, '\0');
        for (int i = 0; i < quiz.size(); ++i) quiz[i] = static_cast<char>(i % 251 + 1);
        const QString file = work_.filePath("Quiz");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(quiz);
        out.close();

        TChooserAnswer chooser({"  " + PathOf(*calcs_[2]) + " "}, true);
        ClassSetDialog* dialog = RunToEnd(form_->sendToAllAction, file);
        QVERIFY(dialog);
        QCOMPARE(errors_.texts, QStringList());
        // The machine's ports, then the window's own, each under its name (no position here:
        // the path); the first time, only the window's own is ticked.
        QCOMPARE(chooser.shown.size(), 3);
        QCOMPARE(QSet<QString>(chooser.shown.begin(), chooser.shown.end() - 1),
                 (QSet<QString>{PathOf(*calcs_[1]), PathOf(*silent_)}));
        QCOMPARE(chooser.shown.back(), PathOf(*calcs_[0]));
        QCOMPARE(chooser.labels, chooser.shown);
        QCOMPARE(chooser.ticked, QStringList{PathOf(*calcs_[0])});
        for (const auto& c : calcs_)
            QCOMPARE(QByteArray::fromStdString(c->Content("", "Quiz").value_or("")), quiz);
        QCOMPARE(dialog->Rows(), 4);
        for (const auto& c : calcs_) {
            const int row = RowOf(*dialog, *c);
            QVERIFY(row >= 0);
            QCOMPARE(dialog->StateOf(row), ClassSetDialog::State::Done);
            QCOMPARE(dialog->table->item(row, ClassSetDialog::ResultColumn)->text(),
                     QString("1 file sent"));
            QVERIFY(!dialog->table->isRowHidden(row));
        }
        const int silent = RowOf(*dialog, *silent_);
        QCOMPARE(dialog->StateOf(silent), ClassSetDialog::State::Absent);
        QCOMPARE(StateText(*dialog, silent), QString("No calculator"));
        QCOMPARE(dialog->summaryLabel->text(), "4 ports: 3 done, 1 failed, 0 cancelled. Failed: " +
                                                   PathOf(*silent_) + " (no calculator).");

        // Closed, the window has its own line again.
        QVERIFY(dialog->closeButton->isEnabled());
        QTest::mouseClick(dialog->closeButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return form_->Connected() && !form_->Busy(); }, 30000));
        QCOMPARE(errors_.texts, QStringList());
    }

    void backUpAllPutsEachInItsFolderAndCancelEndsOneAlone() {
        StartWindow();
        const QString dest = work_.filePath("before-exam");
        QVERIFY(QDir().mkpath(dest));
        // The set chosen last time comes ticked, the typed path among it.
        TChooserAnswer chooser({}, false);
        ClassSetDialog* dialog = RunToEnd(form_->backUpAllAction, dest, [&](ClassSetDialog& d) {
            QTest::mouseClick(
                d.table->cellWidget(RowOf(d, *calcs_[1]), ClassSetDialog::CancelColumn),
                Qt::LeftButton);
        });
        QVERIFY(dialog);
        QCOMPARE(chooser.shown.size(), 4);
        QCOMPARE(chooser.shown.back(), PathOf(*calcs_[2]));
        QCOMPARE(QSet<QString>(chooser.ticked.begin(), chooser.ticked.end()),
                 QSet<QString>(chooser.shown.begin(), chooser.shown.end()));
        const int cancelled = RowOf(*dialog, *calcs_[1]);
        QCOMPARE(dialog->StateOf(cancelled), ClassSetDialog::State::Cancelled);
        QCOMPARE(StateText(*dialog, cancelled), QString("Cancelled"));
        for (const std::size_t i : {0u, 2u}) {
            QCOMPARE(dialog->StateOf(RowOf(*dialog, *calcs_[i])), ClassSetDialog::State::Done);
            // Each into DEST/NAME: the port's name without /dev/, and "-" for "/".
            const QString folder = QDir(dest).filePath(
                QString::fromStdString(calcs_[i]->TerminalPath()).mid(5).replace('/', '-'));
            QVERIFY2(QFileInfo::exists(folder + "/manifest.json"), qPrintable(folder));
            QVERIFY(QFileInfo::exists(folder + "/GAMES"));
        }
        QCOMPARE(dialog->StateOf(RowOf(*dialog, *silent_)), ClassSetDialog::State::Absent);
        QVERIFY2(dialog->summaryLabel->text().startsWith("4 ports: 2 done, 1 failed, 1 cancelled"),
                 qPrintable(dialog->summaryLabel->text()));
        // Escape closes a dialog whose calculators have all ended.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !VisibleClassSet() && !form_->Busy(); }, 30000));
    }

    // A file that two calculators hold already: the dialog asks once for the set, and Replace
    // stores over it on both.
    void aNameInUseIsAskedOnceAndReplacedOnEveryCalculator() {
        for (int i = 0; i < 2; ++i)
            calcs_[i]->Put("", sim::Entry{"Quiz", false, sim::kStringType, "old quiz", {}});
        const QString file = work_.filePath("Quiz");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("the new quiz");
        out.close();
        ClassSetJob job;
        job.files = {QFile::encodeName(file).toStdString()};
        TQuestionAnswer replace("namesInUseQuestion", "&Replace");
        ClassSetDialog dialog(
            job,
            kalix::session::SeatsOf({calcs_[0]->TerminalPath(), calcs_[1]->TerminalPath()},
                                    kalix::session::SeatLabels(),
                                    [](const std::string&) { return ""; }),
            kalix::session::kDefaultSpeed, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitFor([&] { return dialog.Finished(); }, 120000));
        QCOMPARE(replace.texts.size(), 1);
        QVERIFY2(replace.texts[0].contains("on 2 of the 2 calculators"),
                 qPrintable(replace.texts[0]));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(dialog.StateOf(i), ClassSetDialog::State::Done);
            QCOMPARE(QByteArray::fromStdString(calcs_[i]->Content("", "Quiz").value_or("")),
                     QByteArray("the new quiz"));
        }
    }

    // Two calculators, a silent one, a serial port with nothing on it and a path that is no
    // port: five rows, and the summary counts the three failures by name.
    void fivePortsEachGetARowAndTheSummaryNamesEveryFailure() {
        const QString file = work_.filePath("Memo");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("a memo for the class");
        out.close();
        ClassSetJob job;
        job.files = {QFile::encodeName(file).toStdString()};
        const std::vector<std::string> ports = {calcs_[0]->TerminalPath(), silent_->TerminalPath(),
                                                "/dev/ttyS0", calcs_[1]->TerminalPath(),
                                                "/dev/no-such-port"};
        ClassSetDialog dialog(job,
                              kalix::session::SeatsOf(ports, kalix::session::SeatLabels(),
                                                      [](const std::string&) { return ""; }),
                              kalix::session::kDefaultSpeed, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitFor([&] { return dialog.Finished(); }, 120000));
        QCOMPARE(dialog.Rows(), 5);
        for (int row = 0; row < 5; ++row) QVERIFY(!dialog.table->isRowHidden(row));
        QCOMPARE(dialog.StateOf(0), ClassSetDialog::State::Done);
        QCOMPARE(dialog.StateOf(3), ClassSetDialog::State::Done);
        QCOMPARE(dialog.summaryLabel->text(),
                 "5 ports: 2 done, 3 failed, 0 cancelled. Failed: " + PathOf(*silent_) +
                     " (no calculator), /dev/ttyS0 (no calculator), /dev/no-such-port (no "
                     "calculator).");
        QVERIFY(dialog.closeButton->isEnabled());
    }
};

QTEST_MAIN(ClassSetTest)
#include "class_set_xtest.moc"
