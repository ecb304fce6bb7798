// Folders travel whole: a copy that holds a calculator folder brings the folder with all it holds
// to the PC, and a drop or a paste of a PC folder makes it, with all it holds, on the calculator.
#include <QAbstractItemView>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <memory>

#include "tests/ui/TransferSupport.h"
#include "ui/JobDialog.h"

namespace {

// Every object below a calculator folder, "DIR/NAME" against its bytes.
void CalculatorFiles(const sim::VirtualCalculator& calculator, const std::string& dir,
                     QMap<QString, QByteArray>& files, const QString& prefix) {
    // The walk goes down folder by folder, and an empty dir stands for the top, which is why no
    // slash is put before a name there. From "GAMES" with an empty prefix, the entry CHESS
    // recurses with path "GAMES/CHESS" and prefix "CHESS/", so its object Board is stored under
    // "CHESS/Board". The keys are thus relative to the folder the walk began in. A folder with
    // nothing in it leaves no key.
    for (const sim::Entry& e : calculator.List(dir)) {
        const QString name = prefix + QString::fromLatin1(e.name.c_str());
        const std::string path = dir.empty() ? e.name : dir + "/" + e.name;
        if (e.isDirectory)
            CalculatorFiles(calculator, path, files, name + "/");
        else
            files[name] = QByteArray::fromStdString(*calculator.Content(dir, e.name));
    }
}

}  // namespace

class FoldersTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TPrivateTemp temp_;
    TNoFolderMount noMount_;  // Copy fetches at once here
    TErrorRecorder errors_;
    QTemporaryDir files_;
    // Built in initTestCase and reset in cleanupTestCase, so one window and one calculator serve
    // all the tests here, and what a test leaves on the calculator is there for the next. The
    // reset also takes the window down while the members above still exist.
    std::unique_ptr<TConnectedWindow> w_;

    QAbstractItemView* View() const { return w_->List()->CurrentView(); }

  private slots:
    void initTestCase() {
        w_ = std::make_unique<TConnectedWindow>();
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(WriteFile(files_.filePath("Memo"), "a file beside the folder"));
        // One call makes both Pictures and Summer, before files are written into them; the two
        // levels let the test see that a folder within a folder travels too.
        QVERIFY(QDir(files_.path()).mkpath("Pictures/Summer"));
        QVERIFY(WriteFile(files_.filePath("Pictures/Sunset"), "orange and red"));
        QVERIFY(WriteFile(files_.filePath("Pictures/Summer/Beach"), "sand"));
    }
    void cleanupTestCase() { w_.reset(); }
    void init() {
        // The recorder outlives each test, so a message left from one would fail the next one's
        // comparison with an empty list.
        errors_.clear();
        // Shortcuts reach the active window only.
        QApplication::setActiveWindow(w_->form.get());
        QVERIFY(QTest::qWaitForWindowActive(w_->form.get()));
    }

    void aCalculatorFolderIsCopiedWithAllItHolds() {
        w_->SelectOnly({"Tiny", "GAMES"});
        int jobs = 0;
        QTimer look;
        // Counts sightings, not dialogs: a dialog that stays up for several ticks adds one at
        // each, so the test can ask only for more than zero. The ticks arrive while WaitForIdle
        // runs the event loop.
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (qobject_cast<JobDialog*>(window) && window->isVisible()) ++jobs;
        });
        look.start(10);
        View()->setFocus();
        QTest::keyClick(View(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(w_->WaitForIdle(60000));
        look.stop();
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(jobs > 0);

        const QString games = temp_.FetchFolder() + "GAMES";
        // The clipboard names just the two chosen items, in this order; what lies inside GAMES
        // comes along with its folder and is not listed.
        QCOMPARE(ui::ClipboardFileList(), (QStringList{temp_.FetchFolder() + "Tiny", games}));
        QMap<QString, QByteArray> expected;
        CalculatorFiles(*w_->calculator, "GAMES", expected, "");
        // Without this an empty map would let the loop below pass with nothing compared. It also
        // shows that the walk went below the first level.
        QVERIFY(expected.contains("CHESS/Board"));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(ReadAll(games + "/" + it.key()), it.value());
        QCOMPARE(ReadAll(temp_.FetchFolder() + "Tiny"), w_->Content("", "Tiny"));
        QCOMPARE(w_->form->StatusText(0), QString("Ready"));
        QVERIFY(!w_->form->Busy());
    }

    void aPcFolderArrivesWithAllItHolds_data() {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("drop") << "drop";
        QTest::newRow("Ctrl+V") << "paste";
    }
    void aPcFolderArrivesWithAllItHolds() {
        QFETCH(QString, gesture);
        // Each row into a folder of its own, so that nothing is there before.
        const std::string into = gesture == "drop" ? "MATH" : "EMPTY";
        QTreeWidgetItem* node = nullptr;
        for (int i = 0; i < w_->form->RootNode()->childCount(); ++i)
            if (w_->form->RootNode()->child(i)->text(0) == QString::fromStdString(into))
                node = w_->form->RootNode()->child(i);
        // The node stays null when no child has the name, so the test stops here before a null
        // item is made current.
        QVERIFY(node);
        w_->form->directoryTree->setCurrentItem(node);
        // The chosen folder must be read before the gesture, since the drop or paste is meant for
        // the folder the window then shows.
        QVERIFY(w_->WaitForIdle());

        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(files_.filePath("Memo")),
                       QUrl::fromLocalFile(files_.filePath("Pictures"))});
        if (gesture == "drop") {
            // A drop leaves the data with the caller, so it is freed here; the clipboard in the
            // other branch takes ownership of what it is given, and freeing it here too would
            // delete it twice.
            std::unique_ptr<QMimeData> owned(data);
            QVERIFY(DropOnList(w_->List(), owned.get()));
        } else {
            QGuiApplication::clipboard()->setMimeData(data);
            View()->setFocus();
            QTest::keyClick(View(), Qt::Key_V, Qt::ControlModifier);
        }
        QVERIFY(w_->WaitForIdle(60000));
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(w_->Content(into, "Memo"), QByteArray("a file beside the folder"));
        QCOMPARE(w_->Content(into + "/Pictures", "Sunset"), QByteArray("orange and red"));
        QCOMPARE(w_->Content(into + "/Pictures/Summer", "Beach"), QByteArray("sand"));
        // The list shows the new folder and the file as the calculator lists them now.
        QVERIFY(w_->Captions().contains("Pictures"));
        QVERIFY(w_->Captions().contains("Memo"));
        // The file URLs would otherwise stay on the clipboard for whatever runs next.
        QGuiApplication::clipboard()->clear();
    }
};

QTEST_MAIN(FoldersTest)
#include "folders_test.moc"
