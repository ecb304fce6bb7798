// Browsing the virtual calculator: tree, list, sizes, cached listings, refresh, the status
// panels, the View and Edit menus and the properties of a selection.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "sim/VirtualCalculator.h"
#include "tests/common/PortRecords.h"
#include "tests/common/SettledBytes.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ClipboardFiles.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"
#include "ui/PropertiesDialog.h"

namespace {

// One row as the list should show it. The size is kept as text because a folder's is blank, not
// "0".
struct TExpectedItem {
    QString caption;
    QString size;
    // 0 for a folder, 3 for a program or code object, 1 for anything else.
    int image;
    bool directory;
};

// What the list must show for a directory of the calculator: the calculator's listing order,
// sizes as the listing gives them (9 bytes fewer than the object's bytes), the kind's image.
QList<TExpectedItem> Expected(const sim::VirtualCalculator& calculator, const std::string& dir) {
    QList<TExpectedItem> items;
    for (const sim::Entry& e : calculator.List(dir)) {
        const std::size_t n = e.content.size();
        // An object of 40 bytes shows 31. With 9 bytes or fewer the size is 0; the test comes
        // first because n is unsigned, and 5 - 9 would wrap round to a huge number.
        const int size = e.isDirectory || n <= 9 ? 0 : static_cast<int>(n - 9);
        int image = 1;
        if (e.isDirectory) image = 0;
        if (e.typeCode == sim::kProgramType || e.typeCode == sim::kCodeType) image = 3;
        // A folder shows no size.
        items.append({QString::fromLatin1(e.name.c_str()),
                      e.isDirectory ? QString() : QString::number(size), image, e.isDirectory});
    }
    return items;
}

// Direct children only, in tree order and with repeats kept, so comparing the result also finds a
// doubled or misplaced node.
QStringList NodeTexts(const QTreeWidgetItem* node) {
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i) texts.append(node->child(i)->text(0));
    return texts;
}

// The match is exact and case-sensitive, so "GAMES" and "games" are different nodes. Gives the
// first match, or null when there is none.
QTreeWidgetItem* Node(QTreeWidgetItem* parent, const QString& text) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
}

}  // namespace

// All the tests share one calculator and one connected window and run in the order they are
// declared. Each builds on what the earlier ones left: the number of listings sent goes 1, 2, 3
// through the first tests, and several tests restore the selection, view or speed for those that
// follow. Adding, moving or removing a test that reads a folder changes these counts.
class BrowseTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    // Not cleared between tests, so one error report also fails the later checks for no errors.
    TErrorRecorder errors_;
    // Declared before the window, so even without the cleanup slot it would be destroyed after the
    // window that talks to it.
    std::unique_ptr<sim::VirtualCalculator> calculator_;
    std::unique_ptr<MainWindow> form_;
    std::unique_ptr<PropertiesDialog> form2_;

    // How many listings the calculator has sent.
    qsizetype Listings() const {
        // Counts over everything received since the start, so tests compare with a running total
        // or with a value taken just before.
        return std::ranges::count(calculator_->CommandLettersReceived(), kalix::cmdList);
    }
    bool WaitForIdle() {
        // Keeps events running while it waits, which the window's work needs. Gives false after 30
        // seconds, so callers wrap it in QVERIFY.
        return QTest::qWaitFor([&] { return !form_->Busy(); }, 30000);
    }

    // Checks caption, size and image row by row, order included. A failing QCOMPARE leaves only
    // this helper: the test is marked as failed, but its remaining lines still run.
    void CompareList(const QList<TExpectedItem>& expected) {
        TListView* list = form_->objectList;
        // Comes first so that the index below stays inside expected.
        QCOMPARE(list->Count(), expected.size());
        for (int i = 0; i < list->Count(); ++i) {
            QCOMPARE(list->Caption(i), expected[i].caption);
            QCOMPARE(list->SubItem(i), expected[i].size);
            QCOMPARE(list->ImageIndex(i), expected[i].image);
        }
    }

    // The folders among the expected rows, in listing order, which is also the order the tree's
    // nodes must have.
    QStringList ExpectedDirectories(const std::string& dir) {
        QStringList names;
        for (const TExpectedItem& item : Expected(*calculator_, dir))
            if (item.directory) names.append(item.caption);
        return names;
    }

    // Sets every row on or off, so an earlier selection does not survive. An empty list clears the
    // selection, and a caption that is not shown is ignored.
    void SelectOnly(const QStringList& captions) {
        for (int i = 0; i < form_->objectList->Count(); ++i)
            form_->objectList->SetSelected(i, captions.contains(form_->objectList->Caption(i)));
    }

  private slots:
    void initTestCase() {
        calculator_ = std::make_unique<sim::VirtualCalculator>();
        const std::string terminal = calculator_->TerminalPath();
        // The lister must be in place before the window starts, since the first connection attempt
        // looks for ports through it. It holds its own copy of the path because it outlives this
        // function.
        MainWindow::PortLister = [terminal] { return tests::PortsAt({terminal}); };
        form_ = StartedWindow();
        QVERIFY(form_->FirstAttemptDone());
        form2_ = std::make_unique<PropertiesDialog>();
        // The program reaches the properties dialog through this global, so it has to be set
        // before the Properties command runs.
        ThePropertiesDialog = form2_.get();
    }

    void cleanupTestCase() {
        ThePropertiesDialog = nullptr;
        // The window goes first, while the calculator at the other end of its line still exists.
        form_.reset();
        calculator_.reset();
    }

    void connectShowsVersionMemoryAndTopDirectory() {
        QCOMPARE(errors_.texts, QStringList());
        // The calculator's terminal is the only port listed, yet it stands at index 1: entry 0 of
        // the box is not a port from the lister.
        QCOMPARE(form_->portList->itemText(1), QString::fromStdString(calculator_->TerminalPath()));
        QCOMPARE(form_->StatusText(0), QString("Kalix XModem server 2.1"));
        QVERIFY2(QRegularExpression("^Free mem: \\d+$").match(form_->StatusText(1)).hasMatch(),
                 qPrintable(form_->StatusText(1)));
        QVERIFY(form_->Connected());
        QVERIFY(form_->directoryTree->isEnabled());
        QVERIFY(form_->objectList->isEnabled());
        // These commands need a connection but no selection.
        for (QAction* item : {form_->refreshAction, form_->pasteAction, form_->newFolderAction})
            QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
        // Nothing is selected yet: what acts on the selection says so.
        for (QAction* item : {form_->deleteAction, form_->copyAction}) {
            QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
            QCOMPARE(item->toolTip(), QString("Nothing is selected"));
        }

        CompareList(Expected(*calculator_, ""));
        QCOMPARE(NodeTexts(form_->RootNode()), ExpectedDirectories(""));
        // A Folder without any names is the top folder.
        QVERIFY(form_->ShownFolder() == kalix::session::Folder{});
        // Connecting reads the top folder exactly once; the counts in the next tests start from
        // here.
        QCOMPARE(Listings(), 1);
    }

    void showingDirectoryListsItOnceAndAddsItsNodes() {
        QTreeWidgetItem* games = Node(form_->RootNode(), "GAMES");
        QVERIFY(games);
        // Making a node current is what a click does, and it starts the reading of that folder.
        form_->directoryTree->setCurrentItem(games);
        QVERIFY(WaitForIdle());
        QCOMPARE(errors_.texts, QStringList());
        // One more than after connecting: GAMES was read once.
        QCOMPARE(Listings(), 2);
        CompareList(Expected(*calculator_, "GAMES"));
        QCOMPARE(NodeTexts(games), ExpectedDirectories("GAMES"));
        QVERIFY(form_->ShownFolder() == kalix::session::Folder{"GAMES"});

        // Back to the top: from what the session keeps, in the same order, without a second
        // node for any directory, and without a byte on the line.
        // Counted once the listing's last acknowledgement is across the terminal.
        const std::uint64_t bytes = SettledBytes(*calculator_);
        form_->directoryTree->setCurrentItem(form_->RootNode());
        QVERIFY(WaitForIdle());
        // The same byte count shows that nothing at all was sent, not merely that no listing was.
        QCOMPARE(SettledBytes(*calculator_), bytes);
        QCOMPARE(Listings(), 2);
        CompareList(Expected(*calculator_, ""));
        QCOMPARE(NodeTexts(form_->RootNode()), ExpectedDirectories(""));
        QCOMPARE(NodeTexts(games), ExpectedDirectories("GAMES"));
        QCOMPARE(form_->StatusText(0), QString("Kalix XModem server 2.1"));
    }

    void refreshReadsTheSelectedDirectoryAgain() {
        QCOMPARE(form_->directoryTree->currentItem(), form_->RootNode());
        // Names differing only in case are separate directories.
        calculator_->Put("", sim::Entry{"games", true, sim::kDirectoryType, {}, {}});
        calculator_->Put("", sim::Entry{"NEWDIR", true, sim::kDirectoryType, {}, {}});
        QVERIFY(!Node(form_->RootNode(), "NEWDIR"));
        QTreeWidgetItem* games = Node(form_->RootNode(), "GAMES");
        // Placeholder texts, so that the checks below pass only if the refresh really writes both
        // panels again.
        form_->statusPanels[0]->setText("stale");
        form_->statusPanels[1]->setText("stale");

        form_->refreshAction->trigger();
        QVERIFY(WaitForIdle());
        QCOMPARE(errors_.texts, QStringList());
        // Only the selected folder is read again, one listing, although GAMES had been read as
        // well.
        QCOMPARE(Listings(), 3);
        CompareList(Expected(*calculator_, ""));
        QCOMPARE(NodeTexts(form_->RootNode()), ExpectedDirectories(""));
        // Holds only if the two names have separate nodes; a tree that ignored case would merge
        // them.
        QVERIFY(Node(form_->RootNode(), "games") != Node(form_->RootNode(), "GAMES"));
        // A directory still there keeps its node and what was read below it.
        QCOMPARE(Node(form_->RootNode(), "GAMES"), games);
        QCOMPARE(NodeTexts(games), ExpectedDirectories("GAMES"));
        QCOMPARE(form_->StatusText(0), QString("Kalix XModem server 2.1"));
        QVERIFY(form_->StatusText(1).startsWith("Free mem: "));
        QCOMPARE(form_->directoryTree->currentItem(), form_->RootNode());
        QVERIFY(form_->waitPanel->isHidden());
    }

    void refreshWithNothingSelectedEmptiesTheList() {
        // With no current node there is no folder to show, so the list empties at once.
        form_->directoryTree->setCurrentItem(nullptr);
        QCOMPARE(form_->objectList->Count(), 0);
        form_->statusPanels[0]->setText("stale");
        form_->statusPanels[1]->setText("stale");
        const qsizetype before = Listings();
        form_->refreshAction->trigger();
        QVERIFY(WaitForIdle());
        QCOMPARE(errors_.texts, QStringList());
        // The refresh still brings back the version and free memory, as the panels below show, but
        // has no folder to read, so the count does not move.
        QCOMPARE(Listings(), before);
        QCOMPARE(form_->objectList->Count(), 0);
        QCOMPARE(form_->StatusText(0), QString("Kalix XModem server 2.1"));
        QVERIFY(form_->StatusText(1).startsWith("Free mem: "));
        // Selects the top folder again for the tests that follow; its rows come from the kept
        // listing, so the count stays the same.
        form_->directoryTree->setCurrentItem(form_->RootNode());
        QVERIFY(WaitForIdle());
        QCOMPARE(Listings(), before);
        CompareList(Expected(*calculator_, ""));
    }

    void viewMenuFollowsTheWindow() {
        TListView* list = form_->objectList;
        QVERIFY(!form_->largeIconsAction->isVisible());
        // Emitting the signal makes the menu bring its check marks up to date without opening it,
        // which would block the test.
        emit form_->viewMenu->aboutToShow();
        QVERIFY(form_->detailsAction->isChecked());
        QVERIFY(form_->toolBarAction->isChecked());
        QVERIFY(form_->statusBarAction->isChecked());

        struct Case {
            QAction* item;
            TListView::TViewStyle style;
        };
        // Details comes last on purpose in this order: it leaves the list in the report view it
        // started with.
        for (const Case& c : {Case{form_->listAction, TListView::vsList},
                              Case{form_->smallIconsAction, TListView::vsSmallIcon},
                              Case{form_->detailsAction, TListView::vsReport}}) {
            c.item->trigger();
            QCOMPARE(list->ViewStyle(), c.style);
            emit form_->viewMenu->aboutToShow();
            for (QAction* item : {form_->largeIconsAction, form_->smallIconsAction,
                                  form_->listAction, form_->detailsAction})
                QCOMPARE(item->isChecked(), item == c.item);
            // Changing the view must keep the rows.
            QCOMPARE(list->Count(), Expected(*calculator_, "").size());
        }

        // Each bar is switched off and then on again, so later tests find both shown.
        form_->toolBarAction->trigger();
        form_->statusBarAction->trigger();
        emit form_->viewMenu->aboutToShow();
        QVERIFY(form_->connectionBar->isHidden());
        QVERIFY(form_->statusLine->isHidden());
        QVERIFY(!form_->toolBarAction->isChecked());
        QVERIFY(!form_->statusBarAction->isChecked());
        form_->toolBarAction->trigger();
        form_->statusBarAction->trigger();
        emit form_->viewMenu->aboutToShow();
        QVERIFY(!form_->connectionBar->isHidden());
        QVERIFY(form_->toolBarAction->isChecked() && form_->statusBarAction->isChecked());
    }

    void selectionCommands() {
        TListView* list = form_->objectList;
        // Row 1 is used below, and with this many rows "all but one" differs clearly from none and
        // from one.
        QVERIFY(list->Count() >= 3);
        form_->selectAllAction->trigger();
        QCOMPARE(list->SelCount(), list->Count());
        form_->invertSelectionAction->trigger();
        QCOMPARE(list->SelCount(), 0);
        list->SetSelected(1, true);
        // With 5 rows and only row 1 selected, inverting gives 4 selected rows, and row 1 is not
        // among them.
        form_->invertSelectionAction->trigger();
        QCOMPARE(list->SelCount(), list->Count() - 1);
        QVERIFY(!list->Selected(1));
        SelectOnly({});
    }

    void menusEnableWhatActsOnTheSelection() {
        const QList<QAction*> selectionItems = {form_->copyAction, form_->deleteAction,
                                                form_->propertiesAction};
        SelectOnly({});
        emit form_->editMenu->aboutToShow();
        for (QAction* item : selectionItems)
            QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
        // Set wrongly by hand, so that the next check passes only if opening the File menu works
        // the state out anew. The same is done the other way round further down.
        form_->propertiesAction->setEnabled(true);
        emit form_->fileMenu->aboutToShow();
        QVERIFY(!form_->propertiesAction->isEnabled());

        // One ordinary object is enough to enable all three commands, this time through the
        // context menu's signal.
        SelectOnly({"Notes"});
        emit form_->contextMenu->aboutToShow();
        for (QAction* item : selectionItems)
            QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
        form_->propertiesAction->setEnabled(false);
        emit form_->fileMenu->aboutToShow();
        QVERIFY(form_->propertiesAction->isEnabled());
        SelectOnly({});
    }

    // The format column only names a branch in the test below. "none" matches no branch, so the
    // clipboard gets data without any format.
    void pasteIsEnabledOnlyForAFileListOnTheClipboard_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("urls of local files") << "urls" << true;
        QTest::newRow("GNOME file list") << "gnome" << true;
        QTest::newRow("plain text") << "text" << false;
        QTest::newRow("remote url") << "remote" << false;
        QTest::newRow("empty clipboard") << "none" << false;
    }
    void pasteIsEnabledOnlyForAFileListOnTheClipboard() {
        QFETCH(QString, format);
        QFETCH(bool, enabled);
        QTemporaryFile file;
        QVERIFY(file.open());
        const QUrl url = QUrl::fromLocalFile(file.fileName());
        auto* data = new QMimeData;
        if (format == "urls") data->setUrls({url});
        // In this format the first line is the operation and the addresses follow, one to a line.
        if (format == "gnome")
            data->setData("x-special/gnome-copied-files", "copy\n" + url.toEncoded());
        if (format == "text") data->setText(file.fileName());
        // An address that is not a local file gives nothing to send, so Paste must stay off.
        if (format == "remote") data->setUrls({QUrl("https://example.org/a.txt")});
        // The clipboard takes ownership of the data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);

        emit form_->editMenu->aboutToShow();
        QCOMPARE(form_->pasteAction->isEnabled(), enabled);
        // The menu state and the list of files must agree: exactly the one path when enabled,
        // otherwise an empty list.
        QCOMPARE(ui::ClipboardFileList(), enabled ? QStringList{file.fileName()} : QStringList());
        QGuiApplication::clipboard()->clear();
    }

    void propertiesShowTheSelection() {
        const QStringList chosen = {"Hello", "FastLib", "GAMES"};
        SelectOnly(chosen);
        int total = 0;
        // The dialog lists names in the order of the list, not in the order they were chosen, so
        // the expected names are gathered by walking the rows.
        QStringList inListOrder;
        for (const TExpectedItem& item : Expected(*calculator_, "")) {
            if (!chosen.contains(item.caption)) continue;
            // GAMES has a blank size, which toInt() turns into 0, so a folder adds nothing to the
            // total.
            total += item.size.toInt();
            inListOrder.append(item.caption);
        }
        form_->speedList->setCurrentIndex(3);  // 1200 bit/s, shown without reconnecting
        QStringList names;
        QString size, time;
        // The Properties command blocks until its window closes, so the texts are read here, while
        // it is open. The QVERIFY inside leaves only this lambda; the comparisons below then fail
        // on empty values.
        TModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<PropertiesDialog*>(modal);
            QVERIFY(dialog);
            for (int i = 0; i < dialog->nameList->count(); ++i)
                names.append(dialog->nameList->item(i)->text());
            size = dialog->sizeLabel->text();
            time = dialog->timeLabel->text();
        });
        emit form_->fileMenu->aboutToShow();  // as opening the File menu does
        form_->propertiesAction->trigger();
        // Back to the first entry, so that later tests do not run with the slow speed chosen.
        form_->speedList->setCurrentIndex(0);
        QCOMPARE(answer.times, 1);
        QCOMPARE(names, inListOrder);
        QCOMPARE(size, QString::fromStdString(kalix::window::SizeText(total)));
        // 1200 bit/s at ten bits a byte is 120 bytes a second, and the division drops the
        // remainder: 600 bytes give 5 seconds, 599 give 4.
        QCOMPARE(time, QString::fromStdString(kalix::window::TimeText(total / 120)));

        SelectOnly({});
        TModalAnswer none;
        // Enabled by force, since the command would otherwise do nothing merely because it is
        // disabled. Even then no window may open for an empty selection.
        form_->propertiesAction->setEnabled(true);
        form_->propertiesAction->trigger();
        QCOMPARE(none.times, 0);
    }

    // Last: it changes the calculator and reads folders the tests above count.
    void aFolderBeingReadShowsItsOwnNameAndNoOtherFoldersRows() {
        form_->directoryTree->setCurrentItem(form_->RootNode());
        QVERIFY(WaitForIdle());
        QTreeWidgetItem* math = Node(form_->RootNode(), "MATH");
        QVERIFY(math);
        // The test needs a folder not read before; a kept listing would be shown at once and there
        // would be no reading state to look at.
        QVERIFY(!form_->Core().Listed({"MATH"}));
        form_->directoryTree->setCurrentItem(math);
        // At the click, before the line has answered: nothing of the top folder is left.
        QCOMPARE(form_->objectList->Count(), 0);
        QCOMPARE(form_->objectList->EmptyText(), QString("Reading MATH\u2026"));
        // While the reading goes on no folder counts as shown, not even the previous one.
        QVERIFY(!form_->ShownFolder());
        QCOMPARE(form_->windowTitle(), QString("MATH \u2013 Corvane Kalix Tethra Kit"));

        // A file sent now is checked against MATH's listing, not against rows on the screen:
        // Hello is in the top folder only, so nothing is asked and it goes into MATH.
        QTemporaryDir pc;
        const QString hello = pc.filePath("Hello");
        QFile file(hello);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a program of more than nine bytes");
        file.close();
        // Counts any modal window, such as a question about replacing a file. If one did appear,
        // the watcher would close it, so the test would fail on the count and not hang.
        TModalAnswer asked;
        ui::Guarded([&] { form_->sendPcFiles({hello}); });
        QVERIFY(WaitForIdle());
        QCOMPARE(asked.times, 0);
        QCOMPARE(errors_.texts, QStringList());
        // Asks the calculator itself, while the loop below checks that the window lists the new
        // object too.
        QVERIFY(calculator_->Content("MATH", "Hello"));
        QVERIFY(form_->ShownFolder() == kalix::session::Folder{"MATH"});
        bool listed = false;
        for (int i = 0; i < form_->objectList->Count(); ++i)
            listed = listed || form_->objectList->Caption(i) == "Hello";
        QVERIFY(listed);

        QTreeWidgetItem* empty = Node(form_->RootNode(), "EMPTY");
        QVERIFY(empty);
        form_->directoryTree->setCurrentItem(empty);
        QVERIFY(WaitForIdle());
        // The same text that said "Reading" for MATH must now tell a folder that was read and has
        // nothing in it from one still on its way.
        QCOMPARE(form_->objectList->EmptyText(), QString("This folder is empty"));
    }
};

// Makes the QApplication and runs the slots above in order. The .moc include is needed because
// BrowseTest, a Q_OBJECT class, is defined in this source file.
QTEST_MAIN(BrowseTest)
#include "browse_test.moc"
