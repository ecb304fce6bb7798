// The file manager's habits in the window, with real keys and clicks against the virtual
// calculator: folders open from the list, Backspace and Alt+Up go up, the top is chosen and open
// at start, the wait panel says what it reads, quick moves in the tree read one folder.
#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>

#include "tests/ui/TransferSupport.h"

namespace {

// Looks at direct children only, so a deeper folder is reached in steps, GAMES first and then
// CHESS within it. The parent must not be null; the result is null when no child has the text.
QTreeWidgetItem* Node(QTreeWidgetItem* parent, const QString& text) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
}

}  // namespace

class HabitsTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TErrorRecorder errors_;
    // Made anew for each test and each data row by init and dropped by cleanup, so no test depends
    // on the folder or selection another left.
    std::unique_ptr<TConnectedWindow> w_;

    bool Idle() {
        // Busy alone is not enough: while treeMoveTimer runs, a move in the tree is still pending
        // and its reading need not have begun.
        return QTest::qWaitFor(
            [&] { return !w_->form->Busy() && !w_->form->treeMoveTimer->isActive(); }, 15000);
    }
    // Whether the list comes to show the folder, its names below the top joined by "/".
    bool Shows(const QString& path) {
        // "GAMES/CHESS" becomes the two parts GAMES and CHESS. An empty path splits into one empty
        // piece, which SkipEmptyParts drops, leaving the empty folder that stands for the top.
        kalix::session::Folder folder;
        for (const QString& name : path.split('/', Qt::SkipEmptyParts))
            folder.push_back(name.toStdString());
        return QTest::qWaitFor(
            [&] {
                // All three must hold in the same look, so a folder shown while a further move is
                // pending or being read does not count.
                return !w_->form->treeMoveTimer->isActive() && !w_->form->Busy() &&
                       w_->form->ShownFolder() == folder;
            },
            15000);
    }
    void Back(TListView* list) {
        w_->form->directoryTree->setCurrentItem(w_->form->RootNode());
        QVERIFY(Idle());
        QCOMPARE(list->Count(), static_cast<int>(w_->calculator->List("").size()));
    }

  private slots:
    void init() {
        w_ = std::make_unique<TConnectedWindow>();
        // Cleared after the window is built, so the tests see only messages that come from their
        // own steps.
        errors_.clear();
    }
    void cleanup() { w_.reset(); }

    void topIsChosenAndOpenAtStart() {
        QTreeWidgetItem* root = w_->form->RootNode();
        QCOMPARE(w_->form->directoryTree->currentItem(), root);
        QVERIFY(root->isSelected());
        QVERIFY(root->isExpanded());
        QVERIFY(root->childCount() > 0);
    }

    void folderOpensFromTheList_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("opened");  // empty: nothing opens
        QTest::newRow("double-click on a folder") << "double-click"
                                                  << "GAMES"
                                                  << "GAMES";
        QTest::newRow("Enter on a folder") << "enter"
                                           << "MATH"
                                           << "MATH";
        QTest::newRow("double-click on an object") << "double-click"
                                                   << "Notes"
                                                   << "";
        QTest::newRow("Enter on an object") << "enter"
                                            << "Hello"
                                            << "";
    }
    void folderOpensFromTheList() {
        QFETCH(QString, how);
        QFETCH(QString, item);
        QFETCH(QString, opened);
        const int row = w_->Row(item);
        // Checked before the row is turned into a point to click on.
        QVERIFY(row >= 0);
        QWidget* viewport = w_->List()->CurrentView()->viewport();
        const QPoint at = w_->ItemPoint(row);
        // Taken before the gesture, so that the object rows can show that no further command went
        // to the calculator.
        const qsizetype listings = w_->CommandTexts();
        if (how == "double-click") {
            DoubleClick(viewport, at);
        } else {
            // The click makes the item current first, so that Return acts on it.
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
            QTest::keyClick(w_->List()->CurrentView(), Qt::Key_Return);
        }
        QCOMPARE(errors_.texts, QStringList());
        if (opened.isEmpty()) {
            // Waiting comes first: a folder wrongly opened would need time to show, and checking
            // at once could miss it.
            QVERIFY(Idle());
            QVERIFY(w_->form->ShownFolder() == kalix::session::Folder{});
            QCOMPARE(w_->CommandTexts(), listings);
            return;
        }
        QVERIFY(Shows(opened));
        const QString name = opened;
        QCOMPARE(w_->form->directoryTree->currentItem(), Node(w_->form->RootNode(), name));
        // The calculator's own listing gives the expected count, so the test holds no number that
        // depends on what the folder contains.
        QCOMPARE(w_->List()->Count(),
                 static_cast<int>(w_->calculator->List(name.toStdString()).size()));
    }

    void backspaceAndAltUpGoToTheParent_data() {
        // Keys and modifiers travel as plain int, which a data column takes without registering a
        // type, and are cast back where they are pressed.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
        QTest::newRow("Alt+Up") << int(Qt::Key_Up) << int(Qt::AltModifier);
    }
    void backspaceAndAltUpGoToTheParent() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QTreeWidgetItem* games = Node(w_->form->RootNode(), "GAMES");
        QVERIFY(games);
        w_->form->directoryTree->setCurrentItem(games);
        // GAMES is read before CHESS is looked for among its children.
        QVERIFY(Shows("GAMES"));
        QTreeWidgetItem* chess = Node(games, "CHESS");
        QVERIFY(chess);
        w_->form->directoryTree->setCurrentItem(chess);
        QVERIFY(Shows("GAMES/CHESS"));

        // Shortcuts reach the active window only, so the window is activated before any key is
        // sent. The presses then climb from GAMES/CHESS to GAMES with the focus in the list, and
        // from GAMES to the top with it in the tree.
        w_->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_->form.get()));
        w_->List()->setFocus();
        const auto pressed = static_cast<Qt::KeyboardModifiers>(modifiers);
        QTest::keyClick(w_->List()->CurrentView(), static_cast<Qt::Key>(key), pressed);
        QVERIFY(Shows("GAMES"));
        QCOMPARE(w_->form->directoryTree->currentItem(), games);
        // From the tree as well.
        w_->form->directoryTree->setFocus();
        QTest::keyClick(w_->form->directoryTree, static_cast<Qt::Key>(key), pressed);
        QVERIFY(Shows(""));
        // At the top there is nowhere to go.
        QTest::keyClick(w_->form->directoryTree, static_cast<Qt::Key>(key), pressed);
        QVERIFY(Shows(""));
        QCOMPARE(w_->form->directoryTree->currentItem(), w_->form->RootNode());
        QCOMPARE(errors_.texts, QStringList());
    }

    void waitPanelSaysWhatItReads() {
        QStringList panels;
        // Samples the panel at each LinkStatus signal, because it is visible only while the
        // reading lasts and is hidden again once Shows returns.
        const QMetaObject::Connection hook =
            connect(w_->form.get(), &MainWindow::LinkStatus, this, [&](const QString&) {
                if (w_->form->waitPanel->isVisible()) panels.append(w_->form->waitPanel->text());
            });
        w_->form->directoryTree->setCurrentItem(Node(w_->form->RootNode(), "GAMES"));
        QVERIFY(Shows("GAMES"));
        // The hook writes into a list local to this test, so it is taken off as soon as the
        // reading is over.
        disconnect(hook);
        // If the panel was never seen, the loop below would have nothing to compare and would
        // pass.
        QVERIFY(!panels.isEmpty());
        for (const QString& text : panels) QCOMPARE(text, QString("Reading GAMES\u2026"));
        QVERIFY(w_->form->waitPanel->isHidden());
    }

    void quickMovesInTheTreeReadOnlyTheFolderChosen() {
        QTreeWidget* tree = w_->form->directoryTree;
        const QStringList folders = {"GAMES", "MATH", "EMPTY"};
        // Makes sure the folders exist before keys are counted: from the top, three presses of
        // Down must end on EMPTY, so these have to be the first three rows below it.
        for (const QString& folder : folders) QVERIFY(Node(w_->form->RootNode(), folder));
        w_->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_->form.get()));
        tree->setFocus();
        const qsizetype listings = w_->CommandTexts();
        // Sent with no wait between them, so each move follows while the one before is still
        // pending and GAMES and MATH are passed over unread.
        for (int i = 0; i < 3; ++i) QTest::keyClick(tree, Qt::Key_Down);
        QVERIFY(Shows("EMPTY"));
        QCOMPARE(tree->currentItem(), Node(w_->form->RootNode(), "EMPTY"));
        // One listing, of the folder the moves ended on.
        QCOMPARE(w_->CommandTextsSince(listings).size(), 1);
        // The single command must also name EMPTY; one listing of a folder passed on the way would
        // satisfy the count alone.
        QVERIFY2(w_->CommandTextsSince(listings).first().contains("EMPTY"),
                 qPrintable(w_->CommandTextsSince(listings).join(" | ")));
        QCOMPARE(w_->List()->Count(), 0);
        QCOMPARE(errors_.texts, QStringList());
    }

    void sizesAlignRightAndViewModesAreAChoiceOfOne() {
        const QStandardItemModel* model = w_->List()->Model();
        // With no rows the loop would check nothing.
        QVERIFY(model->rowCount() > 0);
        for (int row = 0; row < model->rowCount(); ++row)
            QVERIFY(model->item(row, 1)->textAlignment() & Qt::AlignRight);
        QVERIFY(model->horizontalHeaderItem(1)->textAlignment() & Qt::AlignRight);

        MainWindow& form = *w_->form;
        // The order matters here, as the whole list is compared with the group's actions at the
        // end.
        const QList<QAction*> modes = {form.largeIconsAction, form.smallIconsAction,
                                       form.listAction, form.detailsAction};
        for (QAction* chosen : {form.listAction, form.smallIconsAction, form.detailsAction}) {
            chosen->trigger();
            // Exactly one mode may be checked: after listAction the four read false, false, true,
            // false.
            for (QAction* mode : modes) QCOMPARE(mode->isChecked(), mode == chosen);
            // Choosing the chosen one again keeps it.
            chosen->trigger();
            // A checkable action on its own would switch off at the second trigger; in an
            // exclusive group the checked one stays on.
            QVERIFY(chosen->isChecked());
        }
        QCOMPARE(form.viewModes->actions(), modes);
        QVERIFY(form.viewModes->isExclusive());
    }
};

QTEST_MAIN(HabitsTest)
#include "habits_test.moc"
