// Deleting and renaming objects in the list: no question asked, the name rules, and the list
// read again a second after each change.
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "tests/ui/TransferSupport.h"

class EditTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TErrorRecorder errors_;
    std::unique_ptr<TConnectedWindow> w_;

    // Edits the item's label in place as the user does: the editor, the text, Enter.
    bool EditLabel(const QString& caption, const QString& text) {
        const int row = w_->Row(caption);
        if (row < 0) return false;
        w_->SelectOnly({caption});
        w_->List()->EditCaption(row);
        auto* editor = w_->List()->CurrentView()->viewport()->findChild<QLineEdit*>();
        if (!editor || !w_->List()->IsEditing()) return false;
        editor->setText(text);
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
    void init() { errors_.clear(); }

    void deleteRemovesTheSelectionWithoutAQuestion() {
        w_->SelectOnly({"Tiny", "Notes", "EMPTY"});
        const qsizetype texts = w_->CommandTexts();
        TModalAnswer question;
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(w_->List()->CurrentView(), &del);

        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(question.times, 0);
        const QStringList sent = w_->CommandTextsSince(texts);
        QCOMPARE(sent.size(), 4);
        QCOMPARE(sent[0].trimmed(), QString("HOME"));
        // In list order; a directory goes the same way.
        QCOMPARE(sent.mid(1), (QStringList{"'Notes' IFERR PURGE THEN PGDIR END",
                                           "'Tiny' IFERR PURGE THEN PGDIR END",
                                           "'EMPTY' IFERR PURGE THEN PGDIR END"}));
        for (const char* name : {"Notes", "Tiny"}) QVERIFY(!w_->Has("", name));
        QVERIFY(w_->calculator->List("EMPTY").empty());
        QVERIFY(w_->Captions().contains("Notes"));
        QVERIFY(w_->form->refreshTimer->isActive());
        QVERIFY(w_->form->waitPanel->isHidden());
        QVERIFY(w_->WaitForRefresh());
        QCOMPARE(errors_.texts, QStringList());
        for (const QString name : {"Notes", "Tiny", "EMPTY"})
            QVERIFY2(!w_->Captions().contains(name), qPrintable(name));
        QVERIFY(w_->Captions().contains("Hello"));
    }

    void editingALabelRenamesTheObject() {
        const QByteArray before = w_->Content("", "Hello");
        const qsizetype texts = w_->CommandTexts();
        QVERIFY(EditLabel("Hello", "Greet"));
        QVERIFY(QTest::qWaitFor([&] { return w_->form->refreshTimer->isActive(); }, 10000));
        QCOMPARE(errors_.texts, QStringList());
        const QStringList sent = w_->CommandTextsSince(texts);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].trimmed(), QString("HOME"));
        QCOMPARE(sent[1], QString("'Hello' DUP RCL SWAP PURGE'Greet' STO"));
        QCOMPARE(w_->Content("", "Greet"), before);
        QVERIFY(!w_->Has("", "Hello"));
        QVERIFY(w_->WaitForRefresh());
        QVERIFY(w_->Captions().contains("Greet"));
        QVERIFY(!w_->Captions().contains("Hello"));
    }

    void aRefusedNameIsReportedAndTheListReadAgain_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("quote") << "it's"
                               << "holds a quote";
        QTest::newRow("empty") << ""
                               << "needs a name";
    }
    void aRefusedNameIsReportedAndTheListReadAgain() {
        QFETCH(QString, name);
        QFETCH(QString, error);
        const qsizetype texts = w_->CommandTexts();
        QVERIFY(EditLabel("Xv", name));
        QVERIFY(QTest::qWaitFor([&] { return !errors_.texts.isEmpty(); }, 10000));
        QCOMPARE(errors_.texts.size(), 1);
        QVERIFY2(errors_.texts[0].contains(error), qPrintable(errors_.texts[0]));
        QVERIFY(w_->Has("", "Xv"));
        QVERIFY(w_->form->refreshTimer->isActive());
        QVERIFY(w_->WaitForRefresh());
        // Nothing but the listing went out.
        for (const QString& text : w_->CommandTextsSince(texts))
            QCOMPARE(text.trimmed(), QString("HOME"));
        QVERIFY(w_->Captions().contains("Xv"));
        QVERIFY(!w_->Captions().contains(name));
    }

    void withoutConnectionDeleteStopsAtOnce() {
        w_->form->portList->setCurrentIndex(w_->form->portList->count() - 1);
        w_->form->onPortChosen();  // "disconnect"
        QVERIFY(!w_->form->Connected());
        w_->SelectOnly({"Xv"});
        ui::Guarded([&] { w_->form->deleteSelected(); });
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(w_->Has("", "Xv"));
        QVERIFY(!w_->form->refreshTimer->isActive());
        QVERIFY(w_->form->waitPanel->isHidden());
    }
};

QTEST_MAIN(EditTest)
#include "edit_test.moc"
