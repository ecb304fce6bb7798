// File > Open as Folder: the calculator of the window mounted under the user's runtime folder,
// served by the window's own session while the window browses, and gone with the line.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <future>
#include <memory>

#include "mount/MountTable.h"
#include "sim/VirtualCalculator.h"
#include "tests/common/PortRecords.h"
#include "tests/common/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ClipboardFiles.h"
#include "ui/ErrorReport.h"
#include "ui/FileMimeData.h"
#include "ui/MainWindow.h"

namespace {

// An object large enough that its fetch is under way while the window does other things.
std::string BigObject() {
    std::string bytes = "KALIXOB1";
    for (int i = 0; bytes.size() < 12000; ++i) bytes += static_cast<char>(i % 250 + 1);
    return bytes;
}

}  // namespace

class OpenAsFolderTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TErrorRecorder errors_;
    QTemporaryDir runtime_;
    std::unique_ptr<sim::VirtualCalculator> calculator_;
    std::unique_ptr<MainWindow> form_;
    QStringList opened_;

  private slots:
    void initTestCase() {
        QVERIFY(runtime_.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        calculator_ = std::make_unique<sim::VirtualCalculator>();
        calculator_->Put("GAMES", {"Big", false, sim::kProgramType, BigObject(), {}});
        const std::string terminal = calculator_->TerminalPath();
        MainWindow::PortLister = [terminal] { return tests::PortsAt({terminal}); };
        MainWindow::FolderOpener = [this](const QString& folder) {
            opened_.append(folder);
            return true;
        };
        form_ = StartedWindow();
        QVERIFY(form_->FirstAttemptDone());
        QVERIFY(form_->Connected());
    }

    void cleanupTestCase() {
        form_.reset();
        calculator_.reset();
    }

    void opensTheMountReadsThroughItWhileBrowsingAndUnmountsOnDisconnect() {
        QVERIFY(form_->openAsFolderAction->isEnabled());
        form_->openAsFolderAction->trigger();
        const QString folder =
            runtime_.path() + "/tethrakit/" +
            QString::fromStdString(calculator_->TerminalPath()).mid(5).replace('/', '-');
        QCOMPARE(opened_, QStringList{folder});
        QCOMPARE(form_->MountedFolder(), folder);
        const std::optional<kalix::mount::MountRecord> mounted =
            kalix::mount::MountAt(folder.toStdString());
        QVERIFY(mounted);
        QCOMPARE(QString::fromStdString(mounted->type), QString("fuse.tethra"));

        // Another program reads while the window shows another folder: both go through the
        // one session, and the fetch waits in the window's operations list.
        std::future<std::string> read = std::async(
            std::launch::async, [folder] { return ReadFile(folder.toStdString() + "/GAMES/Big"); });
        form_->Core().ShowFolder({"MATH"});
        bool listed = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (kalix::session::Session* session = form_->SessionOf())
                    for (const kalix::session::OperationInfo& op : session->Operations())
                        listed = listed || op.what == "Copying from the calculator";
                return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            },
            60000));
        QCOMPARE(read.get(), BigObject());
        QVERIFY(listed);
        QVERIFY(QTest::qWaitFor([&] { return !form_->Busy(); }, 30000));
        QVERIFY(form_->ShownFolder() == kalix::session::Folder{"MATH"});

        const int index = form_->portList->findText("disconnect");
        QVERIFY(index >= 0);
        form_->portList->setCurrentIndex(index);
        emit form_->portList->activated(index);
        QVERIFY(
            QTest::qWaitFor([&] { return !kalix::mount::MountAt(folder.toStdString()); }, 30000));
        QVERIFY(form_->MountedFolder().isEmpty());
        QVERIFY(!form_->openAsFolderAction->isEnabled());
        QCOMPARE(errors_.texts, QStringList());
    }
    // Copy mounts the calculator without opening it and sends nothing; the window's close
    // unmounts and takes the copied names off the clipboard. Runs after the disconnect above.
    void aCopyNamesTheMountUntilTheWindowCloses() {
        opened_.clear();
        const QString terminal = QString::fromStdString(calculator_->TerminalPath());
        const int index = form_->portList->findText(terminal);
        QVERIFY(index >= 0);
        form_->portList->setCurrentIndex(index);
        emit form_->portList->activated(index);
        QVERIFY(QTest::qWaitFor([&] { return form_->Connected() && !form_->Busy(); }, 30000));
        form_->Core().ShowFolder({"GAMES"});
        QVERIFY(QTest::qWaitFor(
            [&] { return form_->ShownFolder() == kalix::session::Folder{"GAMES"}; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return !form_->Busy(); }, 30000));
        const std::vector<kalix::session::Entry>& rows = form_->Core().Rows();
        const auto big = std::ranges::find_if(
            rows, [](const kalix::session::Entry& entry) { return entry.calcName == "Big"; });
        QVERIFY(big != rows.end());
        form_->Core().Select({static_cast<std::size_t>(big - rows.begin())});

        const std::uint64_t sent = calculator_->BytesReceived();
        form_->copyAction->trigger();
        const QString folder = form_->MountedFolder();
        QVERIFY(kalix::mount::MountAt(folder.toStdString()));
        QCOMPARE(ui::ClipboardFileList(), QStringList{folder + "/GAMES/Big"});
        QCOMPARE(opened_, QStringList());
        QVERIFY(QTest::qWaitFor([&] { return !form_->Busy(); }, 30000));
        QCOMPARE(calculator_->BytesReceived(), sent);

        // A list naming the mount that this copy did not make (a file manager's copy from the
        // folder) is refused: the window would read it through its own busy line.
        QGuiApplication::clipboard()->setMimeData(ui::NewFileListMimeData({folder + "/GAMES"}));
        ui::Guarded([&] { form_->pasteFiles(); });
        QCOMPARE(errors_.texts,
                 QStringList{"“GAMES” is in the calculator's own folder: copy it from the "
                             "window's list."});
        errors_.clear();
        QCOMPARE(calculator_->BytesReceived(), sent);
        form_->copyAction->trigger();
        QCOMPARE(ui::ClipboardFileList(), QStringList{folder + "/GAMES/Big"});

        form_.reset();
        QVERIFY(!kalix::mount::MountAt(folder.toStdString()));
        QCOMPARE(ui::ClipboardFileList(), QStringList());
        QCOMPARE(errors_.texts, QStringList());
    }
};

QTEST_MAIN(OpenAsFolderTest)
#include "open_as_folder_test.moc"
