// Deleting and renaming objects in the list, through the keys, menus and clicks the user has:
// a deletion asks first and sends nothing before the answer, a rename refuses every name that
// would lose an object, the editor opens only when meant, the list shows the listing each change
// returns, and a change the calculator did not carry out is reported as a failure.
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "tests/ui/TransferSupport.h"

namespace {

// What the delete question showed, and what the line had seen by then.
struct TQuestionSeen {
    QString text;
    QString details;
    QString defaultButton;
    QString escapeButton;
    qsizetype textsWhenAsked = -1;
};

// Clicks an item of an open menu with the mouse.
void ClickMenuItem(QMenu* menu, QAction* item) {
    QVERIFY(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
}

// Types the text as key presses; unlike QTest::keyClicks, any character, "€" included.
void Type(QWidget* widget, const QString& text) {
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), {});
}

QString ButtonText(QAbstractButton* button) {
    return button ? button->text() : QString("<none>");
}

}  // namespace

class EditTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TPrivateTemp temp_;
    TNoFolderMount noMount_;  // Copy fetches at once here
    TErrorRecorder errors_;
    std::unique_ptr<TConnectedWindow> w_;

    QAbstractItemView* View() const { return w_->List()->CurrentView(); }
    QLineEdit* Editor() const { return View()->viewport()->findChild<QLineEdit*>(); }

    // Runs a command of the window by the way the user chose: a key in the list, or an item of
    // the Edit, File or context menu clicked with the mouse.
    void Command(const QString& way, QAction* item) {
        View()->setFocus();
        if (way == "Delete key") QTest::keyClick(View(), Qt::Key_Delete);
        if (way == "F2") QTest::keyClick(View(), Qt::Key_F2);
        if (way == "context menu") {
            w_->form->contextMenu->popup(View()->viewport()->mapToGlobal(QPoint(30, 30)));
            ClickMenuItem(w_->form->contextMenu, item);
        }
        for (QMenu* menu : {w_->form->fileMenu, w_->form->editMenu}) {
            if (way != menu->title().remove('&') + " menu") continue;
            w_->form->menuBar()->setActiveAction(menu->menuAction());
            ClickMenuItem(menu, item);
        }
    }

    // Renames as the user does: F2 on the selected item, the new text typed, Enter.
    bool EditLabel(const QString& caption, const QString& text) {
        if (w_->Row(caption) < 0) return false;
        w_->SelectOnly({caption});
        View()->setFocus();
        QTest::keyClick(View(), Qt::Key_F2);
        QLineEdit* editor = Editor();
        if (!editor || !w_->List()->IsEditing()) return false;
        // The editor opens with the whole name selected: typing replaces it.
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            Type(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits its text once control is back in the event loop.
        return QTest::qWaitFor([&] { return !w_->List()->IsEditing(); }, 2000);
    }

  private slots:
    void initTestCase() {
        w_ = std::make_unique<TConnectedWindow>();
        QCOMPARE(errors_.texts, QStringList());
    }
    void cleanupTestCase() { w_.reset(); }
    void init() {
        errors_.clear();
        // Shortcuts reach the active window only. Without a window manager nothing gives the
        // activation back to the window when a question box closes.
        QApplication::setActiveWindow(w_->form.get());
        QVERIFY(QTest::qWaitForWindowActive(w_->form.get()));
    }

    void deleteAsksFirstAndCancelIsTheDefault_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("answer");
        // Enter presses the default button: Cancel.
        QTest::newRow("Delete key, Enter")
            << "Delete key" << QStringList{"Tiny", "GAMES"} << "enter";
        QTest::newRow("context menu, Escape") << "context menu" << QStringList{"GAMES"} << "escape";
        QTest::newRow("File menu, Cancel clicked")
            << "File menu" << QStringList{"Hello"} << "click Cancel";
        QTest::newRow("Delete key, Delete clicked")
            << "Delete key" << QStringList{"Notes", "EMPTY"} << "click Delete";
    }
    void deleteAsksFirstAndCancelIsTheDefault() {
        QFETCH(QString, way);
        QFETCH(QStringList, names);
        QFETCH(QString, answer);
        const std::vector<sim::Entry> gamesBefore = w_->calculator->List("GAMES");
        w_->SelectOnly(names);
        const qsizetype texts = w_->CommandTexts();
        TQuestionSeen seen;
        TModalAnswer question([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return;
            seen = {box->text(), box->informativeText(), ButtonText(box->defaultButton()),
                    ButtonText(box->escapeButton()), w_->CommandTexts()};
            if (answer == "enter") QTest::keyClick(box, Qt::Key_Return);
            if (answer == "escape") QTest::keyClick(box, Qt::Key_Escape);
            const QString click = answer.section(' ', 1);
            for (QAbstractButton* button : box->buttons())
                if (answer.startsWith("click") && button->text().remove('&') == click)
                    QTest::mouseClick(button, Qt::LeftButton);
        });
        Command(way, w_->form->deleteAction);

        QCOMPARE(question.times, 1);
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(seen.textsWhenAsked, texts);
        QCOMPARE(seen.defaultButton, QString("Cancel"));
        QCOMPARE(seen.escapeButton, QString("Cancel"));
        const QString asked = seen.text + '\n' + seen.details;
        for (const QString& name : names) QVERIFY2(asked.contains(name), qPrintable(asked));
        for (const char* folder : {"GAMES", "EMPTY"}) {
            const QString note =
                QString("\u201C%1\u201D is a folder: everything in it").arg(folder);
            QCOMPARE(asked.contains(note), names.contains(folder));
        }
        QVERIFY2(asked.contains("cannot be brought back"), qPrintable(asked));
        QVERIFY(!asked.contains("undo", Qt::CaseInsensitive));

        if (answer != "click Delete") {
            QCOMPARE(w_->CommandTexts(), texts);
            for (const QString& name : names) QVERIFY(w_->Captions().contains(name));
            QVERIFY(w_->Has("", "Tiny") && w_->Has("", "Hello"));
            QCOMPARE(w_->calculator->List("GAMES").size(), gamesBefore.size());
            QCOMPARE(w_->calculator->List("GAMES/CHESS/Openings").size(), std::size_t(2));
            QVERIFY(!w_->form->Busy());
            return;
        }
        QVERIFY(w_->WaitForIdle());
        QCOMPARE(errors_.texts, QStringList());
        // In list order, in the folder the calculator is already in; a folder goes the same way.
        QCOMPARE(w_->CommandTextsSince(texts), (QStringList{"'Notes' IFERR PURGE THEN PGDIR END",
                                                            "'EMPTY' IFERR PURGE THEN PGDIR END"}));
        QVERIFY(!w_->Has("", "Notes"));
        QVERIFY(w_->form->waitPanel->isHidden());
        QCOMPARE(w_->form->StatusText(0), QString("Ready"));
        // The listing that showed the effect is shown, the folder's node gone with it.
        for (const QString& name : names)
            QVERIFY2(!w_->Captions().contains(name), qPrintable(name));
        QVERIFY(w_->Captions().contains("Hello"));
        for (int i = 0; i < w_->form->RootNode()->childCount(); ++i)
            QVERIFY(w_->form->RootNode()->child(i)->text(0) != "EMPTY");
    }

    void editingALabelRenamesTheObject() {
        const QByteArray before = w_->Content("", "Hello");
        const qsizetype texts = w_->CommandTexts();
        const qsizetype listings = w_->Listings();
        QVERIFY(EditLabel("Hello", "Greet"));
        QVERIFY(QTest::qWaitFor([&] { return w_->CommandTexts() > texts && !w_->form->Busy(); },
                                10000));
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(w_->CommandTextsSince(texts),
                 QStringList{"'Hello' DUP RCL SWAP PURGE'Greet' STO"});
        QCOMPARE(w_->Content("", "Greet"), before);
        QVERIFY(!w_->Has("", "Hello"));
        // The one listing that checked the effect is the one shown.
        QCOMPARE(w_->Listings(), listings + 1);
        QVERIFY(w_->Captions().contains("Greet"));
        QVERIFY(!w_->Captions().contains("Hello"));
        QCOMPARE(w_->form->StatusText(0), QString("Ready"));
    }

    // Each of these would cost an object: the calculator purges the old name before it stores
    // the new one, and storing over a name replaces what was there.
    void aRefusedNameIsReportedAndNothingSent_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");  // as the box shows it
        QTest::newRow("existing name") << "Tiny"
                                       << "This folder already holds an object of that name.";
        QTest::newRow("empty") << ""
                               << "A name cannot be empty.";
        QTest::newRow("outside Latin-1") << "ab\u20AC"
                                         << "The calculator has no character \u20AC.";
        QTest::newRow("quote") << "it's"
                               // No full stop after a quote, as after any character that
                               // sorts before it.
                               << "A name cannot hold the character '";
        QTest::newRow("leading digit") << "2nd"
                                       << "A name cannot start with a digit.";
        QTest::newRow("space") << "two words"
                               << "A name cannot hold spaces.";
    }
    void aRefusedNameIsReportedAndNothingSent() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QByteArray xv = w_->Content("", "Xv");
        const QByteArray tiny = w_->Content("", "Tiny");
        const std::uint64_t bytes = w_->Bytes();
        QVERIFY(EditLabel("Xv", name));
        QVERIFY(QTest::qWaitFor([&] { return !errors_.texts.isEmpty(); }, 10000));
        QCOMPARE(
            errors_.texts,
            QStringList{
                QString("Cannot rename \u201CXv\u201D to \u201C%1\u201D.\n%2").arg(name, reason)});
        QVERIFY(w_->WaitForIdle());
        // Not a byte went out; the list shows the old name again.
        QCOMPARE(w_->Bytes(), bytes);
        QCOMPARE(w_->Content("", "Xv"), xv);
        QCOMPARE(w_->Content("", "Tiny"), tiny);
        QCOMPARE(w_->Captions().count("Xv"), 1);
        QCOMPARE(w_->Captions().count("Tiny"), 1);
        if (!name.isEmpty() && name != "Tiny") QVERIFY(!w_->Captions().contains(name));
    }

    void theEditorOpensOnlyWhenMeant_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("opens");
        QTest::newRow("F2") << "F2" << true;
        QTest::newRow("Edit menu") << "Edit menu" << true;
        QTest::newRow("context menu") << "context menu" << true;
        QTest::newRow("slow second click") << "click" << true;
        QTest::newRow("second click with Ctrl") << "ctrl click" << false;
        QTest::newRow("second click, then Ctrl+C") << "click, Ctrl+C" << false;
        QTest::newRow("double click") << "double click" << false;
    }
    void theEditorOpensOnlyWhenMeant() {
        QFETCH(QString, way);
        QFETCH(bool, opens);
        QGuiApplication::clipboard()->setText("left alone");
        w_->SelectOnly({"Tiny"});
        const QPoint at = w_->ItemPoint(w_->Row("Tiny"));
        const qsizetype texts = w_->CommandTexts();
        if (way == "F2" || way.endsWith("menu")) Command(way, w_->form->renameAction);
        if (way == "click" || way == "click, Ctrl+C")
            QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        if (way == "ctrl click")
            QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        if (way == "double click")
            QTest::mouseDClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        if (way == "click, Ctrl+C") {
            QVERIFY(w_->List()->EditPending());
            QTest::keyClick(View(), Qt::Key_C, Qt::ControlModifier);
            QVERIFY(!w_->List()->EditPending());
            QVERIFY(w_->WaitForIdle());
            QCOMPARE(errors_.texts, QStringList());
            QCOMPARE(ui::ClipboardFileList(), QStringList{temp_.FetchFolder() + "Tiny"});
        }

        if (opens) {
            QVERIFY(QTest::qWaitFor([&] { return w_->List()->IsEditing(); }, 5000));
            QVERIFY(Editor());
            QCOMPARE(Editor()->text(), QString("Tiny"));
            QTest::keyClick(Editor(), Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor([&] { return !w_->List()->IsEditing(); }, 2000));
        } else {
            QVERIFY(!w_->List()->EditPending());
            // Longer than a slow click waits.
            QTest::qWait(2 * QApplication::doubleClickInterval());
            QVERIFY(!w_->List()->IsEditing());
        }
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(w_->Has("", "Tiny"));
        // A copy fetches its object but changes nothing; no rename went out.
        for (const QString& text : w_->CommandTextsSince(texts))
            QVERIFY2(!text.contains("STO"), qPrintable(text));
        QVERIFY(!w_->form->Busy());
    }

    // The calculator takes a command text without answering it: when it does not carry one out,
    // the listing that follows shows it, and the window reports the failure, never "Ready".
    void aChangeTheCalculatorIgnoresIsReportedAsAFailure_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("failure");
        QTest::newRow("delete") << "delete"
                                << "Error (The calculator did not delete Xv)";
        QTest::newRow("rename") << "rename"
                                << "Error (The calculator did not rename Xv to Renamed)";
        QTest::newRow("new folder") << "new folder"
                                    << "Error (The calculator did not make the folder NEWDIR)";
    }
    void aChangeTheCalculatorIgnoresIsReportedAsAFailure() {
        QFETCH(QString, change);
        QFETCH(QString, failure);
        const QByteArray xv = w_->Content("", "Xv");
        const std::size_t entries = w_->calculator->List("").size();
        const qsizetype texts = w_->CommandTexts();
        w_->calculator->InjectFault(sim::Fault::IgnoreChange);
        if (change == "delete") {
            w_->SelectOnly({"Xv"});
            TModalAnswer question([](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (box)
                    QTest::mouseClick(box->findChild<QPushButton*>("deleteButton"), Qt::LeftButton);
            });
            Command("Delete key", w_->form->deleteAction);
            QCOMPARE(question.times, 1);
        }
        if (change == "rename") QVERIFY(EditLabel("Xv", "Renamed"));
        if (change == "new folder") {
            View()->setFocus();
            QTest::keyClick(View(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        }
        QVERIFY(QTest::qWaitFor([&] { return w_->CommandTexts() > texts && !w_->form->Busy(); },
                                30000));
        QCOMPARE(errors_.texts, QStringList{failure});
        QCOMPARE(w_->form->StatusText(0), failure.mid(7, failure.size() - 8));
        // The calculator holds what it held, and the list says so.
        QCOMPARE(w_->Content("", "Xv"), xv);
        QCOMPARE(w_->calculator->List("").size(), entries);
        QCOMPARE(w_->Captions().count("Xv"), 1);
        QVERIFY(!w_->Captions().contains("Renamed"));
        QVERIFY(!w_->Captions().contains("NEWDIR"));
        QVERIFY(!w_->List()->IsEditing());
    }

    void withoutConnectionDeleteStopsAtOnce() {
        w_->form->portList->setCurrentIndex(w_->form->portList->count() - 1);
        w_->form->onPortChosen();  // "disconnect"
        QVERIFY(w_->WaitForIdle());
        QVERIFY(!w_->form->Connected());
        w_->SelectOnly({"Xv"});
        TModalAnswer question;
        // Straight to the core, past the greyed command: it stops before it asks.
        ui::Guarded([&] { w_->form->Core().Run(kalix::window::Command::Delete); });
        QCOMPARE(question.times, 0);
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(w_->Has("", "Xv"));
        QVERIFY(!w_->form->Busy());
        QVERIFY(w_->form->waitPanel->isHidden());
    }
};

QTEST_MAIN(EditTest)
#include "edit_test.moc"
