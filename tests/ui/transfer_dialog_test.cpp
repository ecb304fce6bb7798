// The progress dialog as the session feeds it: it shows without waiting, takes the reports of
// one transfer in turn on the window's thread, and its Cancel asks for the transfer to stop.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <vector>

#include "link/Blocks.h"
#include "ui/TransferDialog.h"

using namespace kalix;

namespace {

// Feeds a TransferDialog by hand with the reports of a transfer and checks what its labels, bar
// and visibility show after each. Begin opens the dialog and resets it; Feed then turns TReport
// rows into session reports, passes them to UpdateProgress and takes a TSeen after every row, so a
// case can compare a whole course of states at once. Begin has to come first, because a hidden
// dialog drops its reports. A done report, End or the user's cancel hides it again, and the last
// texts stay in its widgets.
constexpr int kProbe = -1;  // records what the dialog shows without reporting

// One row of a case's table. The direction comes last and has a default, so rows that are not
// about it can leave it out.
struct TReport {
    std::string text;
    // An int rather than a ReportKind, so that kProbe fits in the same column.
    int kind;
    int position;
    int total;
    session::TransferDirection direction = session::TransferDirection::FromCalculator;

    // Not for a kProbe row, whose kind is no ReportKind; Feed leaves those out before it calls
    // this.
    session::TransferReport Report() const {
        session::TransferReport report;
        report.text = text;
        report.kind = static_cast<session::ReportKind>(kind);
        report.position = position;
        report.total = total;
        report.direction = direction;
        return report;
    }
};

// One look at the dialog, taken from its widgets, so the tests compare what a user would see.
struct TSeen {
    QString label;
    int value;
    int maximum;
    bool visible;
    QString bytes = {};  // looked at where a case is about it
    // Leaves bytes out, so expected rows can stop after four values and still match whatever the
    // byte line says.
    bool operator==(const TSeen& o) const {
        return label == o.label && value == o.value && maximum == o.maximum && visible == o.visible;
    }
};

// The text lives until the end of the QVERIFY2 that shows it.
QByteArray Describe(const std::vector<TSeen>& seen) {
    // A state reads like "[1 of 5 blocks received 1024/5000 1] ", the last figure being 1 for
    // visible and 0 for hidden.
    QString text;
    for (const TSeen& s : seen)
        text += QString("[%1 %2/%3 %4] ").arg(s.label).arg(s.value).arg(s.maximum).arg(s.visible);
    return text.toLocal8Bit();
}

TSeen Look(const TransferDialog& view) {
    return {view.statusLabel->text(), view.progressBar->value(), view.progressBar->maximum(),
            view.isVisible(), view.bytesLabel->text()};
}

// Hands the dialog the reports in turn, each after the event loop has run, as the session
// delivers them, and notes what it shows after each.
std::vector<TSeen> Feed(TransferDialog& view, const std::vector<TReport>& reports) {
    // Gets one entry per report, probes included, so an index into the result is the index of the
    // row.
    std::vector<TSeen> seen;
    for (const TReport& r : reports) {
        QTest::qWait(0);
        if (r.kind != kProbe) view.UpdateProgress(r.Report());
        // Taken as soon as UpdateProgress returns, with no turn of the event loop between: the
        // dialog has to apply a report at once.
        seen.push_back(Look(view));
    }
    return seen;
}

}  // namespace

// Has no members; every case builds its own dialog, so none depends on what another left behind.
class TransferDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void showsWithoutWaitingAndKeepsTheWindowUsable() {
        QWidget window;
        window.show();
        TransferDialog view(&window);
        view.Begin("Copying Notes");
        // Begin has returned with the dialog on the screen.
        QVERIFY(view.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.windowTitle(), QString("Copying Notes"));
        QVERIFY(!view.isModal());
        // With no modal widget the window underneath still takes input during a transfer.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // End hides the dialog without any done report.
        view.End();
        QVERIFY(!view.isVisible());
    }

    void reportsShowInTurnAndDoneClosesIt() {
        TransferDialog view;
        const std::string failure = "Connection error.\r\nPlease check your connections.";
        view.Begin("Copying Tetris");
        // A block is 1024 bytes, so 5000 bytes make 5 blocks, the last one short, and position
        // 2048 reads as 2 of 5. The number in the report's own text is not what is shown.
        const std::vector<TSeen> seen = Feed(view, {{"", kProbe, 0, 0},
                                                    {"Connecting ...", rkStatus, 0, 0},
                                                    {"Copying \\\\GAMES\\Tetris", rkStatus, 0, 0},
                                                    {"Block 1", rkProgress, 1024, 5000},
                                                    {"Block 2", rkProgress, 2048, 5000},
                                                    {failure, rkError, 0, 0},
                                                    {"", rkDone, 0, 0}});
        QCOMPARE(view.windowTitle(), QString("Copying Tetris"));
        // The first row is the state after Begin: 0 of 1, not 0 of 0, which QProgressBar would
        // draw as a busy indicator. The error replaces the label but leaves the bar at 2048 and
        // the dialog open; only the done report hides it.
        const std::vector<TSeen> expected = {
            {"", 0, 1, true},
            {"Connecting ...", 0, 1, true},
            {"Copying \\\\GAMES\\Tetris", 0, 1, true},
            {"1 of 5 blocks received", 1024, 5000, true},
            {"2 of 5 blocks received", 2048, 5000, true},
            {QString::fromStdString(failure), 2048, 5000, true},
            {QString::fromStdString(failure), 2048, 5000, false},
        };
        QVERIFY2(seen == expected, Describe(seen).constData());
        // The done report decides the result, even with an error before it.
        QCOMPARE(view.result(), int(QDialog::Accepted));
        QVERIFY(!view.cancelledByUser);
    }

    void secondTransferStartsWithEmptyLabelAndBar() {
        TransferDialog view;
        view.Begin("Copying A");
        // Leaves a full bar and a filled label behind, which the next Begin has to clear.
        Feed(view, {{"Block 5", rkProgress, 5000, 5000}, {"", rkDone, 0, 0}});
        view.Begin("Copying B");
        // The probe looks between Begin and the first report; without it a stale label or bar
        // would go unnoticed, as the next report overwrites both.
        const std::vector<TSeen> seen = Feed(
            view, {{"", kProbe, 0, 0}, {"Block 2", rkProgress, 2048, 5000}, {"", rkDone, 0, 0}});
        const std::vector<TSeen> expected = {{"", 0, 1, true},
                                             {"2 of 5 blocks received", 2048, 5000, true},
                                             {"2 of 5 blocks received", 2048, 5000, false}};
        QVERIFY2(seen == expected, Describe(seen).constData());
        QCOMPARE(view.windowTitle(), QString("Copying B"));
    }

    // The operation goes only into the report's text, the flag only into its direction. The third
    // row sets them against each other, and the verb has to follow the direction.
    void blockAndByteCountsAgreeAndTheEndIsWhole_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("toCalculator");
        QTest::addColumn<QString>("verb");
        QTest::newRow("from the calculator") << "Received" << false << "received";
        QTest::newRow("to the calculator") << "Send" << true << "sent";
        // The direction is the report's, whatever its text says.
        QTest::newRow("a text that names the other way") << "Send" << false << "received";
    }
    void blockAndByteCountsAgreeAndTheEndIsWhole() {
        QFETCH(QString, operation);
        QFETCH(bool, toCalculator);
        QFETCH(QString, verb);
        TransferDialog view;
        // The link's reports as it writes them: each as its block starts, the bytes before it.
        const auto block = [&](int n) {
            // Block n starts with n - 1 blocks behind it: block 4 reports 3072 of 3810 bytes.
            const int done = (n - 1) * 1024;
            // The percentage and speed in this text are fixed at 0, so a dialog that copied them
            // instead of counting from position and total would fail below.
            return TReport{operation.toStdString() + " Packet " + std::to_string(n) + "\r\n" +
                               std::to_string(done) + "/3810 bytes\r\n(0%)\r\n0 byte/s",
                           rkProgress, done, 3810,
                           toCalculator ? session::TransferDirection::ToCalculator
                                        : session::TransferDirection::FromCalculator};
        };
        view.Begin("Copying Hello");
        // Index 0 is the opening status, 1 to 4 are the blocks, 5 is the closing status and 6 the
        // end; the checks below rely on these places.
        const std::vector<TSeen> seen = Feed(view, {{"Copying Hello", rkStatus, 0, 0},
                                                    block(1),
                                                    block(2),
                                                    block(3),
                                                    block(4),
                                                    {"Hello at 960 byte/s", rkStatus, 0, 0},
                                                    {"", rkDone, 0, 0}});
        QCOMPARE(seen.size(), std::size_t(7));
        QCOMPARE(seen[0].label, QString("Copying Hello"));
        for (int n = 1; n <= 4; ++n) {
            const TSeen& one = seen[static_cast<std::size_t>(n)];
            QCOMPARE(one.label, QString("%1 of 4 blocks %2").arg(n - 1).arg(verb));
            QVERIFY2(one.bytes.startsWith(QString("%1 of 3810 bytes (%2 %)")
                                              .arg((n - 1) * 1024)
                                              .arg((n - 1) * 1024 * 100 / 3810)),
                     qPrintable(one.bytes));
        }
        // The status after the last block: all of it has crossed.
        const TSeen& end = seen[5];
        // This status brings position 0 and total 0, yet the counts go to the end, since the last
        // block had been announced. An error in the middle of a transfer does not complete them.
        QCOMPARE(end.label, QString("4 of 4 blocks %1").arg(verb));
        QVERIFY2(end.bytes.startsWith("3810 of 3810 bytes (100 %)"), qPrintable(end.bytes));
        QCOMPARE(end.value, end.maximum);
        // The byte line never shows a speed, neither from a block's text nor from the closing
        // status.
        for (const TSeen& one : seen)
            QVERIFY2(!one.bytes.contains("byte/s"), qPrintable(one.bytes));
    }

    void sizeFitsTheLongestTexts() {
        TransferDialog view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A long path, large counts and a text of two lines. 920576 bytes are 899 whole blocks,
        // out of 1024 in the full 1048576.
        const QList<TReport> reports = {
            {"Copying \\\\GAMES\\CHESS\\Openings\\SicilianNajdorf", rkStatus, 0, 0},
            {"Received Packet 900", rkProgress, 920576, 1048576},
            {"Connection error.\r\nPlease check your connections.", rkError, 0, 0},
        };
        for (const TReport& r : reports) {
            view.UpdateProgress(r.Report());
            // A changed text only posts a request for a new layout; delivering it here makes the
            // sizes below those of the new text.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // Each text whole in its label.
            for (const QLabel* label : {view.statusLabel, view.bytesLabel}) {
                const QRect room = label->contentsRect();
                // The text is wrapped to the label's width, so a text that is too long shows up as
                // too much height, and a single word that cannot be broken as too much width.
                const QRect needed = label->fontMetrics().boundingRect(
                    room, Qt::AlignCenter | Qt::TextWordWrap, label->text());
                QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                         qPrintable(label->text()));
            }
        }
        // Larger than the old fixed 208 by 110, laid out rather than placed.
        QVERIFY(view.width() > 208 && view.height() > 110);
        QVERIFY(view.layout());
    }

    void progressSetsMaximumBeforePosition() {
        TransferDialog view;
        view.Begin("Copying C");
        const std::vector<TSeen> seen = Feed(view, {{"Block 1", rkProgress, 100, 100},
                                                    {"Block 3", rkProgress, 2048, 5000},
                                                    {"Block 1", rkProgress, 1024, 1000},
                                                    {"", rkDone, 0, 0}});
        // QProgressBar ignores a value outside its range. Set before the new maximum, 2048 would
        // be dropped against the old 100 and the bar would stay at 100.
        QCOMPARE(seen.at(1).value, 2048);
        QCOMPARE(seen.at(1).maximum, 5000);
        // A position past the end stands at the end, as a bar's position is kept in range.
        QCOMPARE(seen.at(2).value, 1000);
        // The range shrinks from 5000 to 1000 here, so the old position of 2048 no longer fits
        // either.
        QCOMPARE(seen.at(2).maximum, 1000);
    }

    // Three ways to cancel that must all have the same outcome.
    void userCancelAsksOnceAndLaterReportsAreDropped_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "close";
    }
    void userCancelAsksOnceAndLaterReportsAreDropped() {
        QFETCH(QString, how);
        TransferDialog view;
        // Watches from before Begin, so a request sent too early would be counted as well.
        QSignalSpy cancels(&view, &TransferDialog::CancelRequested);
        view.Begin("Copying D");
        // Gives the label a known text, by which the end of the case can tell that later reports
        // were dropped.
        Feed(view, {{"Connecting ...", rkStatus, 0, 0}});
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (how == "button") QTest::mouseClick(view.cancelButton, Qt::LeftButton);
        if (how == "escape") QTest::keyClick(&view, Qt::Key_Escape);
        if (how == "close") view.close();
        // One request for each way, though a way may pass through more than one of the dialog's
        // handlers.
        QCOMPARE(cancels.size(), 1);
        QVERIFY(view.cancelledByUser);
        // The dialog is gone at once; it does not wait for the transfer to report its end.
        QVERIFY(!view.isVisible());
        // What the stopped transfer still reports, and its end, change nothing.
        const std::vector<TSeen> seen =
            Feed(view, {{"Connection error.", rkError, 0, 0}, {"", rkDone, 0, 0}});
        // The owner may still call End after a cancel; this must not send a second request.
        view.End();
        QCOMPARE(seen.back().label, QString("Connecting ..."));
        QVERIFY(!seen.back().visible);
        QCOMPARE(cancels.size(), 1);
    }

    void reportsWhileHiddenChangeNothing() {
        TransferDialog view;
        // Set directly, as Begin was never called; any report that got through would overwrite it.
        view.statusLabel->setText("before");
        view.UpdateProgress(TReport{"late", rkStatus, 0, 0}.Report());
        view.UpdateProgress(TReport{"late", rkProgress, 10, 20}.Report());
        view.UpdateProgress(TReport{"", rkDone, 0, 0}.Report());
        QCOMPARE(view.statusLabel->text(), QString("before"));
        QVERIFY(!view.isVisible());
    }

    void cancelButtonFollowsShowCancelAndTimerRepaints() {
        TransferDialog view;
        view.Begin("Copying E", false);
        // Means something only because Begin has shown the dialog: a child of a hidden window is
        // never visible.
        QVERIFY(!view.cancelButton->isVisible());
        view.End();
        // The same dialog again: the button hidden for the last transfer has to come back.
        view.Begin("Copying F", true);
        QVERIFY(view.cancelButton->isVisible());
        QVERIFY(view.repaintTimer->isActive());
        // In milliseconds, so the timer fires once a second.
        QCOMPARE(view.repaintTimer->interval(), 1000);
        QCOMPARE(view.cancelButton->text(), QString("Cancel"));
    }
};

QTEST_MAIN(TransferDialogTest)
#include "transfer_dialog_test.moc"
