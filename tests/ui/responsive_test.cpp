// The window never waits on the line when it need not: the background walk reads the tree so
// that folders show without the line, while the line works the menus, the selection, Help and
// Properties answer, and the operations the line runs or queues show in the status bar, each
// with Cancel.
#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <atomic>
#include <memory>

#include "session/LetGo.h"
#include "tests/common/ClockRate.h"
#include "tests/ui/TransferSupport.h"
#include "ui/HelpWindow.h"
#include "ui/OperationsPopup.h"
#include "ui/PropertiesDialog.h"

namespace {

QTreeWidgetItem* NodeAt(QTreeWidgetItem* node, const QStringList& path) {
    for (const QString& name : path) {
        QTreeWidgetItem* below = nullptr;
        for (int i = 0; node && i < node->childCount() && !below; ++i)
            if (node->child(i)->text(0) == name) below = node->child(i);
        node = below;
    }
    return node;
}

kalix::session::Folder FolderOf(const QStringList& path) {
    kalix::session::Folder folder;
    for (const QString& name : path) folder.push_back(name.toStdString());
    return folder;
}

// A click on a tree node as the user makes it.
void ClickNode(QTreeWidget* tree, QTreeWidgetItem* node) {
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualItemRect(node).center());
}

sim::Options Paced() {
    sim::Options options;
    options.bitRate = 9600;
    return options;
}

}  // namespace

class ResponsiveTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TErrorRecorder errors_;
    std::unique_ptr<TConnectedWindow> w_;
    std::unique_ptr<PropertiesDialog> properties_;

    QStringList PopupTexts() {
        w_->form->operationsButton->click();
        const QStringList texts = w_->form->operationsPopup->Texts();
        w_->form->operationsPopup->hide();
        return texts;
    }
    // The bytes the window has sent, once the line is quiet.
    std::uint64_t SettledBytes() {
        for (std::uint64_t before = w_->Bytes();;) {
            QTest::qWait(100);
            if (w_->Bytes() == before) return before;
            before = w_->Bytes();
        }
    }

  private slots:
    void initTestCase() {
        properties_ = std::make_unique<PropertiesDialog>();
        ThePropertiesDialog = properties_.get();
    }
    void cleanupTestCase() { ThePropertiesDialog = nullptr; }
    void init() {
        MainWindow::WalkAfterConnect = true;
        w_ = std::make_unique<TConnectedWindow>(Paced());
        errors_.clear();
    }
    void cleanup() {
        w_.reset();
        MainWindow::WalkAfterConnect = false;
    }

    void afterTheWalkEveryFolderShowsAtOnceWithoutTheLine() {
        MainWindow& form = *w_->form;
        QVERIFY(QTest::qWaitFor([&] { return !form.Walking(); }, 60000));
        QCOMPARE(form.walkPanel->text(), QString("Tree read"));
        QVERIFY(NodeAt(form.RootNode(), {"GAMES", "CHESS", "Openings"}));
        const qsizetype listings = w_->Listings();
        // One listing per folder: the top, GAMES, CHESS, Openings, MATH, EMPTY.
        QCOMPARE(listings, 6);
        const std::uint64_t bytes = SettledBytes();
        const QList<QStringList> paths = {
            {"GAMES", "CHESS", "Openings"}, {"MATH"}, {"GAMES"}, {"EMPTY"}, {}};
        for (const QStringList& path : paths) {
            QTreeWidgetItem* node = NodeAt(form.RootNode(), path);
            QVERIFY2(node, qPrintable(path.join('/')));
            if (node->parent()) node->parent()->setExpanded(true);
            ClickNode(form.directoryTree, node);
            // Shown by the click itself, before any event of the line could come back.
            QVERIFY2(form.ShownFolder() == FolderOf(path), qPrintable(path.join('/')));
            QCOMPARE(w_->List()->Count(),
                     static_cast<int>(w_->calculator->List(path.join('/').toStdString()).size()));
            QVERIFY(!form.Busy());
        }
        QCOMPARE(SettledBytes(), bytes);
        QCOMPARE(w_->Listings(), listings);
        QCOMPARE(errors_.texts, QStringList());
    }

    void theWindowAnswersWhileAListingHangsAndItsCancelEndsIt() {
        MainWindow& form = *w_->form;
        QVERIFY(QTest::qWaitFor([&] { return !form.Walking(); }, 60000));
        // A calculator that stops answering: the listing asked for waits on the line.
        w_->calculator->SetOnline(false);
        form.refreshAction->trigger();
        QVERIFY(form.Busy());
        QVERIFY(QTest::qWaitFor([&] { return form.operationsButton->isVisible(); }, 5000));
        QCOMPARE(form.operationsButton->text(), QString("Reading /"));

        // Nothing greys out, and what needs no line works at once.
        for (QMenu* menu : {form.fileMenu, form.editMenu, form.viewMenu, form.helpMenu})
            QVERIFY2(menu->menuAction()->isEnabled(), qPrintable(menu->title()));
        QVERIFY(form.connectionBar->isEnabled());
        QVERIFY(form.objectList->isEnabled());
        QVERIFY(form.directoryTree->isEnabled());
        const int row = w_->Row("Notes");
        QVERIFY(row >= 0);
        QTest::mouseClick(w_->List()->CurrentView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w_->ItemPoint(row));
        QCOMPARE(w_->List()->SelCount(), 1);
        QVERIFY(w_->List()->Selected(row));
        bool propertiesShown = false;
        {
            TModalAnswer close(
                [&](QWidget* modal) { propertiesShown = modal == properties_.get(); });
            form.propertiesAction->trigger();
        }
        QVERIFY(propertiesShown);
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F1);
        QVERIFY(form.helpWindow && form.helpWindow->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(form.helpWindow));
        QTest::keyClick(form.helpWindow->browser, Qt::Key_Escape);
        QVERIFY(!form.helpWindow->isVisible());
        // A folder the walk has read shows while the listing waits.
        ClickNode(form.directoryTree, NodeAt(form.RootNode(), {"MATH"}));
        QVERIFY(form.ShownFolder() == FolderOf({"MATH"}));

        // Another command waits behind it; the popup lists both, the running one first.
        form.newFolderAction->trigger();
        QVERIFY(QTest::qWaitFor(
            [&] { return form.operationsButton->text() == "Reading / (1 more waiting)"; }, 5000));
        QCOMPARE(PopupTexts(), (QStringList{"Reading / (running)", "Making a folder (waiting)"}));

        // Cancel on each row, as the user clicks them: the waiting one first.
        form.operationsButton->click();
        QList<QPushButton*> cancels =
            form.operationsPopup->findChildren<QPushButton*>("operationCancel");
        QCOMPARE(cancels.size(), 2);
        QTest::mouseClick(cancels[1], Qt::LeftButton);
        QCOMPARE(form.operationsPopup->Texts(), QStringList{"Reading / (running)"});
        cancels = form.operationsPopup->findChildren<QPushButton*>("operationCancel");
        QTest::mouseClick(cancels[0], Qt::LeftButton);
        QVERIFY(w_->WaitForIdle(10000));
        form.operationsPopup->hide();
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(form.StatusText(0), QString("Cancelled"));
        QVERIFY(!w_->Has("MATH", "NEWDIR"));
        QVERIFY(QTest::qWaitFor([&] { return form.operationsButton->isHidden(); }, 5000));

        // The line goes on: the next listing is read.
        w_->calculator->SetOnline(true);
        const qsizetype listings = w_->Listings();
        form.refreshAction->trigger();
        QVERIFY(w_->WaitForIdle());
        QCOMPARE(w_->Listings(), listings + 1);
        QCOMPARE(errors_.texts, QStringList());
    }

    // Closing the window while a put owes the calculator its clean-up text and pauses: the window
    // goes while they are still owed, and the session's worker pays them after it has gone.
    void closingDuringAPutsCleanUpPauseDoesNotWaitForIt() {
        MainWindow& form = *w_->form;
        QVERIFY(QTest::qWaitFor([&] { return !form.Walking(); }, 60000));
        QTemporaryDir files;
        const QString path = files.filePath("Owed");
        // Over 10000 bytes: the calculator gets 5 s to settle after the clean-up text.
        QVERIFY(WriteFile(path, QByteArray(20000, 'o')));
        // Once the calculator hears the clean-up text, the clock runs slow: the pauses after it
        // last minutes, which holds them open until the window has gone on any machine.
        const TClockRate suite;
        const auto heard = std::make_shared<std::atomic<bool>>(false);
        w_->calculator->OnFrameHeard([heard](const std::string& frame) {
            if (!frame.starts_with("'Owed' MEM DROP")) return;
            TClockRate::Set(0.05);
            *heard = true;
        });
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        QGuiApplication::clipboard()->setMimeData(data);
        form.pasteAction->trigger();
        QVERIFY(QTest::qWaitFor([&] { return heard->load(); }, 60000));
        QVERIFY(w_->Has("", "Owed"));
        QVERIFY(form.Busy());

        bool owedWhenGone = false;
        connect(&form, &QObject::destroyed, this,
                [&] { owedWhenGone = kalix::session::LetGoPending(); });
        {
            TModalAnswer closeAnyway([](QWidget* modal) {
                for (QPushButton* button : modal->findChildren<QPushButton*>())
                    if (button->text() == "Cancel Them and &Close") button->click();
            });
            QVERIFY(form.close());
        }
        w_->form.reset();
        QVERIFY(owedWhenGone);
        suite.Restore();
        kalix::session::AwaitAllLetGo();
        // The last text the calculator got is the clean-up of the object sent; it is recorded
        // once its acknowledgement is on the line.
        QVERIFY(QTest::qWaitFor(
            [&] { return w_->CommandTextsSince(0).join('\n').contains("'Owed' MEM DROP"); },
            10000));
        const QStringList sent = w_->CommandTextsSince(0);
        QVERIFY2(sent.back().startsWith("'Owed' MEM DROP"), qPrintable(sent.back()));
        QCOMPARE(errors_.texts, QStringList());
    }

    void connectingCanBeCancelledFromThePopup() {
        MainWindow& form = *w_->form;
        QVERIFY(QTest::qWaitFor([&] { return !form.Walking(); }, 60000));
        w_->calculator->SetOnline(false);
        form.reconnectButton->click();
        QVERIFY(QTest::qWaitFor([&] { return form.operationsButton->isVisible(); }, 5000));
        QCOMPARE(form.operationsButton->text(), QString("Connecting"));
        QVERIFY(form.connectionBar->isEnabled());
        form.operationsButton->click();
        const QList<QPushButton*> cancels =
            form.operationsPopup->findChildren<QPushButton*>("operationCancel");
        QCOMPARE(cancels.size(), 1);
        QTest::mouseClick(cancels[0], Qt::LeftButton);
        QVERIFY(w_->WaitForIdle(10000));
        form.operationsPopup->hide();
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(form.StatusText(0), QString("Cancelled"));
    }
};

QTEST_MAIN(ResponsiveTest)
#include "responsive_test.moc"
