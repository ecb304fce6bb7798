// The progress dialog driven by a real worker thread whose reports are synchronized.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>
#include <vector>

#include "link/Blocks.h"
#include "platform/Thread.h"
#include "ui/TransferDialog.h"

using namespace kalix;

namespace {

constexpr int kProbe = -1;  // records what the dialog shows without reporting

struct TReport {
    std::string text;
    int kind;
    int position;
    int total;
};

struct TSeen {
    QString label;
    int value;
    int maximum;
    bool visible;
    QString bytes = {};  // looked at where a case is about it
    bool operator==(const TSeen& o) const {
        return label == o.label && value == o.value && maximum == o.maximum && visible == o.visible;
    }
};

// The text lives until the end of the QVERIFY2 that shows it.
QByteArray Describe(const std::vector<TSeen>& seen) {
    QString text;
    for (const TSeen& s : seen)
        text += QString("[%1 %2/%3 %4] ").arg(s.label).arg(s.value).arg(s.maximum).arg(s.visible);
    return text.toLocal8Bit();
}

// A transfer thread in miniature: waits for the dialog, reports its script, then (when told
// to) waits for the stop request and reports what a stopped transfer reports.
class TScriptedTransfer : public platform::TThread {
  public:
    TScriptedTransfer(TransferDialog& view, std::vector<TReport> script,
                      std::vector<TReport> afterStop = {}, bool waitForStop = false)
        : view_(view),
          script_(std::move(script)),
          afterStop_(std::move(afterStop)),
          waitForStop_(waitForStop) {
        Start();
    }
    ~TScriptedTransfer() override {
        Terminate();
        WaitFor();
    }
    std::vector<TSeen> seen;  // written on the main thread only, inside synchronized calls

  protected:
    void Execute() override {
        bool visible = false;
        while (!visible && !Terminated()) {
            Synchronize([&] { visible = view_.isVisible(); });
            if (!visible) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (const TReport& r : script_) Report(r);
        if (!waitForStop_) return;
        while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (const TReport& r : afterStop_) Report(r);
    }

  private:
    void Report(const TReport& r) {
        Synchronize([&] {
            if (r.kind != kProbe) view_.UpdateProgress(r.text, r.kind, r.position, r.total);
            seen.push_back({view_.statusLabel->text(), view_.progressBar->value(),
                            view_.progressBar->maximum(), view_.isVisible(),
                            view_.bytesLabel->text()});
        });
    }
    TransferDialog& view_;
    std::vector<TReport> script_;
    std::vector<TReport> afterStop_;
    bool waitForStop_;
};

// Runs `action` on the dialog once its label shows `text`.
void WhenLabelShows(TransferDialog& view, const QString& text, std::function<void()> action) {
    auto* poll = new QTimer(&view);
    QObject::connect(poll, &QTimer::timeout, &view, [&view, poll, text, action] {
        if (!view.isVisible() || view.statusLabel->text() != text) return;
        poll->deleteLater();
        poll->stop();
        action();
    });
    poll->start(10);
}

}  // namespace

class TransferDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void reportsShowInTurnAndDoneClosesWithOk() {
        TransferDialog view;
        const std::string failure = "Connection error.\r\nPlease check your connections.";
        TScriptedTransfer transfer(view, {{"", kProbe, 0, 0},
                                          {"Connecting ...", rkStatus, 0, 0},
                                          {"Copying \\\\GAMES\\Tetris", rkStatus, 0, 0},
                                          {"Block 1", rkProgress, 1024, 5000},
                                          {"Block 2", rkProgress, 2048, 5000},
                                          {failure, rkError, 0, 0},
                                          {"", rkDone, 0, 0}});
        QCOMPARE(view.ShowTransfer("Copying Tetris", true), int(ITransferView::mrOk));
        transfer.WaitFor();
        QCOMPARE(view.windowTitle(), QString("Copying Tetris"));
        const std::vector<TSeen> expected = {
            {"", 0, 1, true},
            {"Connecting ...", 0, 1, true},
            {"Copying \\\\GAMES\\Tetris", 0, 1, true},
            {"1 of 5 blocks received", 1024, 5000, true},
            {"2 of 5 blocks received", 2048, 5000, true},
            {QString::fromStdString(failure), 2048, 5000, true},
            {QString::fromStdString(failure), 2048, 5000, false},
        };
        QVERIFY2(transfer.seen == expected, Describe(transfer.seen).constData());
    }

    void secondTransferStartsWithEmptyLabelAndBar() {
        TransferDialog view;
        {
            TScriptedTransfer first(view,
                                    {{"Block 5", rkProgress, 5000, 5000}, {"", rkDone, 0, 0}});
            QCOMPARE(view.ShowTransfer("Copying A", true), int(ITransferView::mrOk));
        }
        TScriptedTransfer second(
            view, {{"", kProbe, 0, 0}, {"Block 2", rkProgress, 2048, 5000}, {"", rkDone, 0, 0}});
        QCOMPARE(view.ShowTransfer("Copying B", true), int(ITransferView::mrOk));
        second.WaitFor();
        const std::vector<TSeen> expected = {{"", 0, 1, true},
                                             {"2 of 5 blocks received", 2048, 5000, true},
                                             {"2 of 5 blocks received", 2048, 5000, false}};
        QVERIFY2(second.seen == expected, Describe(second.seen).constData());
    }

    void blockAndByteCountsAgreeAndTheEndIsWhole_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("verb");
        QTest::newRow("from the calculator") << "Received"
                                             << "received";
        QTest::newRow("to the calculator") << "Send"
                                           << "sent";
    }
    void blockAndByteCountsAgreeAndTheEndIsWhole() {
        QFETCH(QString, operation);
        QFETCH(QString, verb);
        TransferDialog view;
        // The link's reports as it writes them: each as its block starts, the bytes before it.
        const auto block = [&](int n) {
            const int done = (n - 1) * 1024;
            return TReport{operation.toStdString() + " Packet " + std::to_string(n) + "\r\n" +
                               std::to_string(done) + "/3810 bytes\r\n(0%)\r\n0 byte/s",
                           rkProgress, done, 3810};
        };
        TScriptedTransfer transfer(view, {{"Copying Hello", rkStatus, 0, 0},
                                          block(1),
                                          block(2),
                                          block(3),
                                          block(4),
                                          {"Hello at 960 byte/s", rkStatus, 0, 0},
                                          {"", rkDone, 0, 0}});
        QCOMPARE(view.ShowTransfer("Copying Hello", true), int(ITransferView::mrOk));
        transfer.WaitFor();
        QCOMPARE(transfer.seen.size(), std::size_t(7));
        QCOMPARE(transfer.seen[0].label, QString("Copying Hello"));
        for (int n = 1; n <= 4; ++n) {
            const TSeen& seen = transfer.seen[static_cast<std::size_t>(n)];
            QCOMPARE(seen.label, QString("%1 of 4 blocks %2").arg(n - 1).arg(verb));
            QVERIFY2(seen.bytes.startsWith(QString("%1 of 3810 bytes (%2 %)")
                                               .arg((n - 1) * 1024)
                                               .arg((n - 1) * 1024 * 100 / 3810)),
                     qPrintable(seen.bytes));
        }
        // The status after the last block: all of it has crossed.
        const TSeen& end = transfer.seen[5];
        QCOMPARE(end.label, QString("4 of 4 blocks %1").arg(verb));
        QVERIFY2(end.bytes.startsWith("3810 of 3810 bytes (100 %)"), qPrintable(end.bytes));
        QCOMPARE(end.value, end.maximum);
        for (const TSeen& seen : transfer.seen)
            QVERIFY2(!seen.bytes.contains("byte/s"), qPrintable(seen.bytes));
    }

    void sizeFitsTheLongestTexts() {
        TransferDialog view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QList<TReport> reports = {
            {"Copying \\\\GAMES\\CHESS\\Openings\\SicilianNajdorf", rkStatus, 0, 0},
            {"Received Packet 900", rkProgress, 920576, 1048576},
            {"Connection error.\r\nPlease check your connections.", rkError, 0, 0},
        };
        for (const TReport& r : reports) {
            view.UpdateProgress(r.text, r.kind, r.position, r.total);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // Each text whole in its label.
            for (const QLabel* label : {view.statusLabel, view.bytesLabel}) {
                const QRect room = label->contentsRect();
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
        TScriptedTransfer transfer(view, {{"Block 1", rkProgress, 100, 100},
                                          {"Block 3", rkProgress, 2048, 5000},
                                          {"Block 1", rkProgress, 1024, 1000},
                                          {"", rkDone, 0, 0}});
        view.ShowTransfer("Copying C", true);
        transfer.WaitFor();
        QCOMPARE(transfer.seen.at(1).value, 2048);
        QCOMPARE(transfer.seen.at(1).maximum, 5000);
        // A position past the end stands at the end, as a bar's position is kept in range.
        QCOMPARE(transfer.seen.at(2).value, 1000);
        QCOMPARE(transfer.seen.at(2).maximum, 1000);
    }

    void userCancelEndsWithCancelAndLaterReportsAreDropped_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "close";
    }
    void userCancelEndsWithCancelAndLaterReportsAreDropped() {
        QFETCH(QString, how);
        TransferDialog view;
        TScriptedTransfer transfer(view, {{"Connecting ...", rkStatus, 0, 0}},
                                   {{"Connection error.", rkError, 0, 0}, {"", rkDone, 0, 0}},
                                   true);
        WhenLabelShows(view, "Connecting ...", [&view, how] {
            if (how == "button") QTest::mouseClick(view.cancelButton, Qt::LeftButton);
            if (how == "escape") QTest::keyClick(&view, Qt::Key_Escape);
            if (how == "close") view.close();
        });
        QCOMPARE(view.ShowTransfer("Copying D", true), int(ITransferView::mrCancel));
        transfer.Terminate();
        transfer.WaitFor();
        QCOMPARE(transfer.seen.size(), std::size_t(3));
        QCOMPARE(transfer.seen.back().label, QString("Connecting ..."));
        QVERIFY(!transfer.seen.back().visible);
    }

    void reportsWhileHiddenChangeNothing() {
        TransferDialog view;
        view.statusLabel->setText("before");
        view.UpdateProgress("late", rkStatus, 0, 0);
        view.UpdateProgress("late", rkProgress, 10, 20);
        view.UpdateProgress("", rkDone, 0, 0);
        QCOMPARE(view.statusLabel->text(), QString("before"));
        QVERIFY(!view.isVisible());
    }

    void cancelButtonFollowsShowCancelAndTimerRepaints() {
        TransferDialog view;
        bool buttonShown = true;
        TScriptedTransfer transfer(view, {{"", rkDone, 0, 0}});
        QTimer::singleShot(0, &view, [&] { buttonShown = view.cancelButton->isVisible(); });
        view.ShowTransfer("Copying E", false);
        QVERIFY(!buttonShown);
        QVERIFY(view.repaintTimer->isActive());
        QCOMPARE(view.repaintTimer->interval(), 1000);
        QCOMPARE(view.cancelButton->text(), QString("Cancel"));
    }
};

QTEST_MAIN(TransferDialogTest)
#include "transfer_dialog_test.moc"
