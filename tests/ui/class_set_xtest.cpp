// The window's jobs on every calculator at once, on a real X server: Send Files to All reaches
// each calculator on the machine's ports, the window's own among them, while a port without a
// calculator drops out; Back Up All puts each into a folder of its own, and a Cancel ends one
// calculator's job alone.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "tests/common/PortRecords.h"
#include "tests/ui/JobAnswers.h"
#include "tests/ui/TransferSupport.h"
#include "ui/ClassSetDialog.h"

namespace {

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

    // Three calculators and a port where none answers; the window on the first.
    void StartClassSet(bool seeded) {
        sim::Options options;
        options.seed = seeded;
        calcs_.clear();
        for (int i = 0; i < 3; ++i)
            calcs_.push_back(std::make_unique<sim::VirtualCalculator>(options));
        silent_ = std::make_unique<sim::VirtualCalculator>(options);
        silent_->SetOnline(false);
        std::string ports;
        for (const auto& c : calcs_) ports += c->TerminalPath() + "\n";
        ports += silent_->TerminalPath() + "\n";
        MainWindow::PortLister = [ports] { return tests::PortsOfLines(ports); };
        form_ = StartedWindow();
        QVERIFY(form_->FirstAttemptDone());
        QVERIFY(form_->Connected());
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
            QSKIP("needs an X server: runs under xvfb-run (tests/ui/run-under-xvfb)");
    }
    void init() { errors_.clear(); }
    void cleanup() {
        form_.reset();
        calcs_.clear();
        silent_.reset();
    }

    void sendFilesToAllReachesEveryCalculator() {
        StartClassSet(false);
        QByteArray quiz(3000, '\0');
        for (int i = 0; i < quiz.size(); ++i) quiz[i] = static_cast<char>(i % 251 + 1);
        const QString file = work_.filePath("Quiz");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(quiz);
        out.close();

        ClassSetDialog* dialog = RunToEnd(form_->sendToAllAction, file);
        QVERIFY(dialog);
        QCOMPARE(errors_.texts, QStringList());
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
        QVERIFY(dialog->table->isRowHidden(silent));
        QVERIFY(dialog->summaryLabel->text().startsWith("3 calculators: 3 done"));

        // Closed, the window has its own line again.
        QVERIFY(dialog->closeButton->isEnabled());
        QTest::mouseClick(dialog->closeButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return form_->Connected() && !form_->Busy(); }, 30000));
        QCOMPARE(errors_.texts, QStringList());
    }

    void backUpAllPutsEachInItsFolderAndCancelEndsOneAlone() {
        StartClassSet(true);
        const QString dest = work_.filePath("before-exam");
        QVERIFY(QDir().mkpath(dest));
        ClassSetDialog* dialog = RunToEnd(form_->backUpAllAction, dest, [&](ClassSetDialog& d) {
            QTest::mouseClick(
                d.table->cellWidget(RowOf(d, *calcs_[1]), ClassSetDialog::CancelColumn),
                Qt::LeftButton);
        });
        QVERIFY(dialog);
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
        QVERIFY(dialog->summaryLabel->text().startsWith(
            "3 calculators: 2 done, 0 failed, 1 cancelled"));
        // Escape closes a dialog whose calculators have all ended.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !VisibleClassSet() && !form_->Busy(); }, 30000));
    }
};

QTEST_MAIN(ClassSetTest)
#include "class_set_xtest.moc"
