// The About box and both hidden ways to the viewer window; the help window.
#include <QAbstractItemView>
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <memory>

#include "mandel/ViewerWindow.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AboutDialog.h"
#include "ui/HelpWindow.h"
#include "ui/KitInfo.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"

// Receives what the Help menu hands to the desktop.
class TUrlCatcher : public QObject {
    Q_OBJECT
  public:
    // Stays empty in the help test, which is the proof that the document opened inside the
    // program.
    QList<QUrl> urls;
  public slots:
    // QDesktopServices calls the handler by its name through the meta-object, so this has to
    // remain a slot named "open" that takes one QUrl.
    void open(const QUrl& url) { urls.append(url); }
};

// The tests share one viewer window, made before the first test and reached by the program through
// the global TheViewer. About boxes and main windows are made afresh in each test that needs them,
// so an armed box or an open help window does not carry over.
class AboutTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    // Not cleared between tests, so a check for no errors also covers the tests that ran before
    // it.
    TErrorRecorder errors_;
    // Owns the window; TheViewer is only a plain pointer to it.
    std::unique_ptr<ViewerWindow> viewer_;

    // Double-clicks the picture and tells whether the viewer window came up (it is closed
    // again at once).
    bool DoubleClickOpensViewer(AboutDialog& box) {
        // The watcher must exist before the double-click: a modal window runs its own event loop
        // inside that call, and only the watcher's timer can then close it. Made afterwards, it
        // would leave the test hanging.
        TModalAnswer answer;
        QTest::mouseDClick(box.pictureLabel, Qt::LeftButton);
        // Comparing with TheViewer rules out some other modal window, and a count of exactly one
        // rules out a second opening.
        return answer.times == 1 && answer.seen == TheViewer;
    }

  private slots:
    void initTestCase() {
        viewer_ = std::make_unique<ViewerWindow>();
        TheViewer = viewer_.get();
    }
    void cleanupTestCase() {
        // The global is emptied before the window is destroyed, so it does not point at a deleted
        // object in between.
        TheViewer = nullptr;
        viewer_.reset();
    }

    void aboutBoxTexts() {
        // The box is not shown here, so all the texts and the picture must already be set by its
        // constructor.
        AboutDialog box;
        QCOMPARE(box.windowTitle(), QString("Corvane Kalix tethra kit"));
        QCOMPARE(box.versionCaption->text(), QString("XModem kit version:"));
        QCOMPARE(box.versionLabel->text(), QString(ui::kKitVersion));
        QCOMPARE(box.closeButton->text(), QString("Close"));
        QVERIFY(box.creditsLabel->text().startsWith("Corvane Kalix Tethra Kit"));
        QCOMPARE(box.pictureLabel->pixmap().size(), QSize(25, 54));
        QVERIFY(!box.viewerArmed);
    }

    void doubleClickWithoutHDoesNothing() {
        AboutDialog box;
        box.show();
        QVERIFY(!DoubleClickOpensViewer(box));
        QVERIFY(!box.viewerArmed);
    }

    // Each row is one run of the test below. The modifiers travel as int and become flags again
    // where the key is sent.
    void hThenOtherKeysThenDoubleClickOpensViewerOnce_data() {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("H") << int(Qt::NoModifier);
        QTest::newRow("Shift+H") << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+H") << int(Qt::ControlModifier);
    }
    void hThenOtherKeysThenDoubleClickOpensViewerOnce() {
        QFETCH(int, modifiers);
        AboutDialog box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Keys reach the box first, whichever control has the focus.
        QTest::keyClick(box.closeButton, Qt::Key_H, Qt::KeyboardModifiers(modifiers));
        QVERIFY(box.viewerArmed);
        // One key goes to the button and one to the box itself; neither may take back what H
        // armed.
        QTest::keyClick(box.closeButton, Qt::Key_X);
        QTest::keyClick(&box, Qt::Key_2);
        QVERIFY(box.viewerArmed);
        // The first double-click uses up the arming, so the second, with no new H, must open
        // nothing.
        QVERIFY(DoubleClickOpensViewer(box));
        QVERIFY(!box.viewerArmed);
        QVERIFY(!DoubleClickOpensViewer(box));
    }

    // Arming belongs to a single box. The first one is armed and destroyed in its own scope
    // without a double-click, so a flag shared between boxes would still be set when the second
    // appears.
    void newAboutBoxForgetsAnEarlierH() {
        {
            AboutDialog first;
            first.show();
            QTest::keyClick(&first, Qt::Key_H);
            QVERIFY(first.viewerArmed);
        }
        AboutDialog second;
        second.show();
        QVERIFY(!second.viewerArmed);
        QVERIFY(!DoubleClickOpensViewer(second));
    }

    void aboutMenuShowsTheBoxModally() {
        // With an empty port list the window does not depend on the serial ports of the machine
        // running the test.
        MainWindow::PortLister = [] { return kalix::session::PortList(); };
        MainWindow form;
        QString version;
        // Any other modal window makes the cast give null; version then stays empty and the
        // comparison below fails.
        TModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<AboutDialog*>(modal);
            if (box) version = box->versionLabel->text();
        });
        // Returns only when the box has been closed, which the watcher does, so the count can be
        // read straight away.
        form.aboutAction->trigger();
        QCOMPARE(answer.times, 1);
        QCOMPARE(version, QString(ui::kKitVersion));
    }

    void ctrlMInTheListOpensTheViewer() {
        MainWindow::PortLister = [] { return kalix::session::PortList(); };
        MainWindow form;
        QWidget* list = form.objectList->CurrentView();
        {
            // M alone must open nothing. Each watcher has its own scope, so its count starts at
            // zero and two of them do not poll at once.
            TModalAnswer answer;
            QTest::keyClick(list, Qt::Key_M);
            QCOMPARE(answer.times, 0);
        }
        {
            TModalAnswer answer;
            QTest::keyClick(list, Qt::Key_M, Qt::ControlModifier);
            QCOMPARE(answer.times, 1);
            QCOMPARE(answer.seen, static_cast<QWidget*>(TheViewer));
        }
        {
            TModalAnswer answer;  // other modifiers may be held as well
            QTest::keyClick(list, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(answer.times, 1);
        }
    }

    void helpShowsTheDocumentWithItsLinks() {
        MainWindow::PortLister = [] { return kalix::session::PortList(); };
        MainWindow form;
        // Nothing goes to the desktop: the document shows inside the program.
        TUrlCatcher catcher;
        // While this is set, a file URL handed to the desktop ends up in the catcher instead of
        // starting a browser.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        form.helpAction->trigger();
        // Taken off again before the checks, since a failing check leaves the function and
        // destroys the catcher.
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls.size(), 0);

        HelpWindow* help = form.helpWindow;
        QVERIFY(help);
        // The help window is not modal: the trigger has returned while it is still open, so no
        // watcher is needed.
        QVERIFY(QTest::qWaitForWindowExposed(help));
        // Found in the build, as it is found where it is installed.
        QVERIFY(!help->documentPath.isEmpty());
        QTextBrowser* browser = help->browser;
        QCOMPARE(browser->documentTitle(), QString("Corvane Kalix Tethra Kit Help"));
        QCOMPARE(browser->verticalScrollBar()->value(), 0);

        // The first link of the contents, by the keyboard, leads further down the document.
        help->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(help));
        browser->setFocus();
        // Tab moves to the first link and Return follows it.
        QTest::keyClick(browser, Qt::Key_Tab);
        QTest::keyClick(browser, Qt::Key_Return);
        QCOMPARE(browser->source().fragment(), QString("connecting"));
        // The source now ends in "#connecting"; toLocalFile() drops that part, so the same
        // document is still loaded.
        QCOMPARE(browser->source().toLocalFile(), help->documentPath);
        QVERIFY(browser->verticalScrollBar()->value() > 0);
        QVERIFY(help->backButton->isEnabled());
        QTest::mouseClick(help->backButton, Qt::LeftButton);
        QCOMPARE(browser->source().fragment(), QString());
        QCOMPARE(browser->verticalScrollBar()->value(), 0);

        // The same window again, not a second one.
        form.helpAction->trigger();
        // The help window is a child of the main window, so a second one would be counted here.
        QCOMPARE(form.findChildren<HelpWindow*>().size(), 1);
    }

    void missingHelpDocumentIsSaidInTheWindow() {
        QTemporaryDir empty;
        const QStringList before = MainWindow::HelpFolders;
        MainWindow::HelpFolders = {empty.path()};
        MainWindow::PortLister = [] { return kalix::session::PortList(); };
        MainWindow form;
        form.helpAction->trigger();
        // Put back before any check, because a failing check returns at once and would leave later
        // tests searching the empty folder.
        MainWindow::HelpFolders = before;
        QVERIFY(form.helpWindow && form.helpWindow->isVisible());
        // The message must name both the missing file and the folder searched, the folder written
        // with the platform's own separators.
        const QString shown = form.helpWindow->browser->toPlainText();
        QVERIFY2(shown.contains("could not be found"), qPrintable(shown));
        QVERIFY2(shown.contains(ui::kHelpFileName), qPrintable(shown));
        QVERIFY2(shown.contains(QDir::toNativeSeparators(empty.path())), qPrintable(shown));
        QCOMPARE(errors_.texts, QStringList());
    }

    void helpDocumentIsFoundInTheFirstFolderThatHoldsIt() {
        QTemporaryDir root;
        const QStringList folders = {root.filePath("share/doc/tethrakit"), root.filePath("bin"),
                                     root.filePath("docs")};
        for (const QString& folder : folders) QVERIFY(QDir().mkpath(folder));
        // With the file in none of the folders the result is an empty string.
        QCOMPARE(HelpWindow::FindDocument(folders), QString());
        // Runs from the last folder to the first and leaves the earlier files in place. The file
        // is found in docs, then in bin although docs still has it, then in share/doc/tethrakit,
        // which shows that list order decides.
        for (int i = static_cast<int>(folders.size()) - 1; i >= 0; --i) {
            QFile document(QDir(folders[i]).filePath(ui::kHelpFileName));
            QVERIFY(document.open(QIODevice::WriteOnly));
            document.write("<html><title>t</title></html>");
            document.close();
            QCOMPARE(HelpWindow::FindDocument(folders), document.fileName());
        }
    }
};

QTEST_MAIN(AboutTest)
#include "about_test.moc"
