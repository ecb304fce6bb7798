// The window's menus, context menu and tool bar as the user sees them: one set of commands,
// each with its text and shortcut, shared by every place that offers it.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "tests/ui/UiTestSupport.h"
#include "tests/window/CommandTableCheck.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"

namespace {

// Records the items a menu draws: the text with the shortcut after a tab as the menu shows it,
// "-" for a separator, "[icon] " before the text of an item drawn with a picture.
class TMenuItemRecorder : public QProxyStyle {
  public:
    // Mutable because Qt's drawing functions are const; entries are kept in the order the menu
    // paints them.
    mutable QStringList items;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // The cast gives null for other kinds of option. The element is checked as well, because a
        // menu passes the same option type when it paints its scrollers and empty area, which are
        // not items.
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            item && element == CE_MenuItem) {
            if (item->menuItemType == QStyleOptionMenuItem::Separator)
                items.append("-");
            else
                items.append((item->icon.isNull() ? "" : "[icon] ") + item->text);
        }
        // Recording only listens in: the item is still painted by the base style.
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// What the open menu draws.
QStringList DrawnItems(QMenu* menu) {
    // The recorder lives on the stack and a widget does not take ownership of its style, so it
    // must be taken off the menu again before this function returns.
    TMenuItemRecorder recorder;
    menu->setStyle(&recorder);
    // Rendering into a pixmap paints the whole menu at once, so the items are recorded by the time
    // this returns; the picture itself is not needed.
    menu->grab();
    menu->setStyle(nullptr);
    return recorder.items;
}

}  // namespace

// The tests share one window and run in the order they are declared, so each must leave it open
// and without a popup for the next.
class MenusTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TErrorRecorder errors_;
    // Built in initTestCase and destroyed in cleanupTestCase, not once per test.
    std::unique_ptr<MainWindow> form_;

  private slots:
    void initTestCase() {
        // Set before the window is built, so that its first attempt already sees an empty port
        // list.
        MainWindow::PortLister = [] { return kalix::session::PortList(); };
        form_ = StartedWindow();
        // A failure in initTestCase makes Qt Test skip the tests, so none of them runs on a window
        // that is not ready.
        QVERIFY(form_->FirstAttemptDone());
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    void cleanupTestCase() { form_.reset(); }

    // One row per menu, in the form the recorder gives: text with its & mnemonic, a tab, then the
    // shortcut. No row has "[icon] ", so an item that starts to draw a picture fails the
    // comparison too.
    void menuBarMenusShowTheirCommandsWithShortcuts_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("File") << "&File"
                              << QStringList{"&Delete\tDel",
                                             "P&roperties\tAlt+Enter",
                                             "-",
                                             "&Open as Folder",
                                             "-",
                                             "&Back Up\u2026",
                                             "Re&store\u2026",
                                             "-",
                                             "Send Files to &All Calculators\u2026",
                                             "Back &Up All Calculators\u2026",
                                             "-",
                                             "(R&e)Connect",
                                             "-",
                                             "Close\tCtrl+Q"};
        QTest::newRow("Edit") << "&Edit"
                              << QStringList{"&Copy\tCtrl+C",
                                             "&Paste\tCtrl+V",
                                             "Copy to F&older\u2026",
                                             "&Send Files\u2026",
                                             "Re&name\tF2",
                                             "New &Folder\tCtrl+Shift+N",
                                             "-",
                                             "Select &All\tCtrl+A",
                                             "&Invert Selection",
                                             "-",
                                             "&Verify after Copy"};
        // Large icons is there but never shown.
        QTest::newRow("View") << "&View" << QStringList{"&Toolbar",    "Status &Bar",
                                                        "-",           "S&mall Icons",
                                                        "&List",       "&Details",
                                                        "-",           "&Up One Level\tAlt+Up",
                                                        "&Refresh\tF5"};
        QTest::newRow("Help") << "&Help"
                              << QStringList{"&Help\tF1", "Check &Connection\u2026", "-", "&About"};
    }
    void menuBarMenusShowTheirCommandsWithShortcuts() {
        QFETCH(QString, title);
        QFETCH(QStringList, items);
        // Stays null when no menu has the title; the check after the loop then ends the test
        // before the pointer is used.
        QAction* entry = nullptr;
        for (QAction* action : form_->menuBar()->actions())
            if (action->text() == title) entry = action;
        QVERIFY(entry && entry->menu());
        // Opened from the menu bar, as the user opens it.
        form_->menuBar()->setActiveAction(entry);
        QVERIFY(QTest::qWaitFor([&] { return entry->menu()->isVisible(); }, 5000));
        const QStringList drawn = DrawnItems(entry->menu());
        // Hidden before the comparison, because a failed QCOMPARE returns at once and would leave
        // the menu open for the next row.
        entry->menu()->hide();
        QCOMPARE(drawn, items);
    }

    void contextMenuOffersTheMenusOwnCommandsWithoutShortcuts() {
        QMenu* menu = form_->contextMenu;
        // popup() returns immediately, where exec() would block the test until the menu closed.
        menu->popup(form_->mapToGlobal(QPoint(200, 100)));
        QVERIFY(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
        const QStringList drawn = DrawnItems(menu);
        menu->hide();
        // Delete, which cannot be undone, comes last, away from the commands used most.
        QCOMPARE(drawn, (QStringList{"&Copy", "&Paste", "Copy to F&older\u2026",
                                     "&Send Files\u2026", "-", "Re&name", "New &Folder",
                                     "P&roperties", "-", "&Refresh", "-", "&Delete"}));

        // The same commands as the menu bar's, so they are enabled and disabled together.
        QList<QAction*> inMenuBar;
        // Actions are gathered as pointers, so a separate action with the same text would not pass
        // for the menu bar's own.
        for (QAction* entry : form_->menuBar()->actions()) inMenuBar += entry->menu()->actions();
        for (QAction* action : menu->actions())
            QVERIFY2(action->isSeparator() || inMenuBar.contains(action),
                     qPrintable(action->text()));
    }

    // The core's check of a view's menus, on the real QMenus and their actions' keys.
    void menusAreTheCoresCommandTable() {
        // Turns a menu into the plain form the core's check takes. The context menu has no title
        // of its own, so it is given an empty one.
        const auto read = [](QMenu* menu, bool context) {
            commandcheck::DrawnMenu drawn;
            drawn.title = context ? "" : menu->title().toStdString();
            for (QAction* action : menu->actions()) {
                // Hidden actions, such as Large icons, are left out, as the user never sees them.
                if (!action->isVisible()) continue;
                if (action->isSeparator()) {
                    drawn.items.push_back({"-", "", {}});
                    continue;
                }
                commandcheck::DrawnItem item{action->text().toStdString(), "", {}};
                // The shown key and the working keys are recorded apart. Delete in the menu bar
                // gets "Del" as its shown key; in the context menu, if the action hides its
                // shortcut there, that stays empty while the keys below still list "Del".
                if (!context || action->isShortcutVisibleInContextMenu())
                    item.shownKey =
                        action->shortcut().toString(QKeySequence::PortableText).toStdString();
                for (const QKeySequence& key : action->shortcuts())
                    item.keys.push_back(key.toString(QKeySequence::PortableText).toStdString());
                drawn.items.push_back(item);
            }
            return drawn;
        };
        commandcheck::DrawnCommands drawn;
        for (QAction* entry : form_->menuBar()->actions())
            if (entry->menu()) drawn.bar.push_back(read(entry->menu(), false));
        drawn.context = read(form_->contextMenu, true);
        // An empty list means the menus match; otherwise the joined differences become the failure
        // message.
        const std::vector<std::string> differences = commandcheck::DifferencesFromCore(drawn);
        QVERIFY2(differences.empty(), commandcheck::Joined(differences).c_str());
    }

    void toolBarShowsReconnectAsTheCableWithItsLabel() {
        QToolButton* button = form_->reconnectButton;
        // The button has its own wording: the same command reads "(R&e)Connect" in the File menu.
        QCOMPARE(button->text(), QString("Reconnect"));
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QVERIFY(!button->icon().isNull());
    }

    void helpOpensWithF1OverTheWindowAndClosesWithItsKeys_data() {
        QTest::addColumn<int>("key");
        // Key and modifiers travel as plain ints and are cast back to Qt's enums where the key is
        // sent.
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
    }
    void helpOpensWithF1OverTheWindowAndClosesWithItsKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // Each row starts by making the main window active again, since the help window had the
        // focus in the row before and F1 must reach this one.
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QTest::keyClick(form_.get(), Qt::Key_F1);
        // Checked without waiting, so F1 has to open the help before the key click returns. The
        // first half guards against a null pointer.
        QVERIFY(form_->helpWindow && form_->helpWindow->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(form_->helpWindow));
        const QPoint offset =
            form_->helpWindow->frameGeometry().center() - form_->frameGeometry().center();
        // The distance is the sum of both axes: centres 15 and 20 pixels apart give 35 and pass,
        // 25 and 20 give 45 and fail.
        QVERIFY2(offset.manhattanLength() <= 40,
                 qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
        // Sent to the text browser inside the help window, so the closing keys must work from
        // there and not be swallowed by it.
        QTest::keyClick(form_->helpWindow->browser, static_cast<Qt::Key>(key),
                        static_cast<Qt::KeyboardModifiers>(modifiers));
        QVERIFY(!form_->helpWindow->isVisible());
        QVERIFY(form_->isVisible());
    }

    // Last: it closes the window.
    void ctrlQClosesTheWindow() {
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QTest::keyClick(form_.get(), Qt::Key_Q, Qt::ControlModifier);
        // Closing only hides the window; form_ still owns it, which is why it can be asked here
        // and is freed in cleanupTestCase.
        QVERIFY(!form_->isVisible());
    }
};

QTEST_MAIN(MenusTest)
#include "menus_test.moc"
