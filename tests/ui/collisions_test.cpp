// Pasted files whose names are in use or that the calculator cannot store under: Keep Both
// stores under the next free name (for all, when asked), and a name the calculator cannot take
// is asked for in an edit field that says at each key whether the calculator can store under
// it; nothing goes out before the answers.
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "tests/common/SettledBytes.h"
#include "tests/ui/TransferSupport.h"
#include "ui/NameQuestion.h"

// Every case pastes real files into a window connected to a simulated calculator, then compares
// what the calculator holds with the files on disk. A case first writes its files and sets up a
// TModalAnswer, which answers the dialogs while Paste() runs; Paste() waits until the window is
// idle, so the checks after it see the final state. The window is built anew for each case and
// data row, while the folder and the error recorder are shared by them all.
class CollisionsTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TPrivateTemp temp_;
    TErrorRecorder errors_;
    QTemporaryDir files_;
    // Declared last, so the window is destroyed before the settings, folders and recorder above
    // it.
    std::unique_ptr<TConnectedWindow> w_;

    // The content is the numbers from 0 with a space after each, cut to the size: 5 bytes give "0
    // 1 2". Files of different sizes therefore differ, though the shorter is the start of the
    // longer. Returns an empty path when the write fails.
    QString MakeFile(const QString& name, int size) {
        QByteArray bytes;
        for (int i = 0; bytes.size() < size; ++i) bytes += QByteArray::number(i) + ' ';
        bytes.truncate(size);
        const QString path = files_.filePath(name);
        return WriteFile(path, bytes) ? path : QString();
    }
    // Dialogs come up during this call, so the object that answers them must exist before it.
    void Paste(const QStringList& paths) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
        data->setUrls(urls);
        // The clipboard takes ownership of the data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        w_->form->pasteAction->trigger();
        QVERIFY(w_->WaitForIdle(60000));
    }

  private slots:
    void init() {
        w_ = std::make_unique<TConnectedWindow>();
        // Cleared after the window is built, so that only errors from the case itself count.
        errors_.clear();
    }
    void cleanup() { w_.reset(); }

    // Tiny, Xv, Hello and Notes are expected to be on the calculator from the start; "existing"
    // lists only what a row adds. The number of answers is also the number of questions expected.
    void keepBothStoresUnderTheNextFreeName_data() {
        QTest::addColumn<QStringList>("names");     // the files pasted
        QTest::addColumn<QStringList>("existing");  // made on the calculator first
        QTest::addColumn<QStringList>("answers");   // to the questions, in turn
        QTest::addColumn<QStringList>("storedAs");  // where each file ends up, in order
        QTest::newRow("one") << QStringList{"Tiny"} << QStringList{} << QStringList{"keep"}
                             << QStringList{"Tiny1"};
        QTest::newRow("the next number free") << QStringList{"Tiny"} << QStringList{"Tiny1"}
                                              << QStringList{"keep"} << QStringList{"Tiny2"};
        // Xv and Hello clash but share one answer; NewK is free, so it raises no question and
        // keeps its name.
        QTest::newRow("for all") << QStringList{"Xv", "Hello", "NewK"} << QStringList{}
                                 << QStringList{"keep for all"}
                                 << QStringList{"Xv1", "Hello1", "NewK"};
        QTest::newRow("keep one, replace the other")
            << QStringList{"Xv", "Notes"} << QStringList{} << QStringList{"keep", "replace"}
            << QStringList{"Xv1", "Notes"};
    }
    void keepBothStoresUnderTheNextFreeName() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, storedAs);
        for (const QString& name : existing)
            w_->calculator->Put(
                "", sim::Entry{name.toStdString(), false, sim::kStringType, "kept", {}});
        // Put() changes the calculator directly, so the window is refreshed to learn of the added
        // names.
        if (!existing.isEmpty()) {
            w_->form->refreshAction->trigger();
            QVERIFY(w_->WaitForIdle());
        }
        QStringList paths;
        QMap<QString, QByteArray> before;
        for (const QString& name : names) {
            // Sizes run 100, 101, 102, so content stored under the wrong name would show.
            paths.append(MakeFile(name, 100 + static_cast<int>(paths.size())));
            before[name] = w_->Content("", name.toStdString());
        }
        int asked = 0;
        TModalAnswer questions([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || box->objectName() != "replaceQuestion") return;
            const QString answer = answers.value(asked++);
            // The box is ticked before the click, since the click ends the question. The first
            // word of the answer names the button: "keep for all" presses keepButton.
            if (answer.endsWith("for all")) box->checkBox()->setChecked(true);
            QTest::mouseClick(box->findChild<QPushButton*>(answer.section(' ', 0, 0) + "Button"),
                              Qt::LeftButton);
        });
        Paste(paths);
        QCOMPARE(errors_.texts, QStringList());
        // Fails on a question too few as well as on one too many.
        QCOMPARE(asked, answers.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(w_->Content("", storedAs[i].toStdString()), ReadAll(paths[i]));
            QVERIFY2(w_->Captions().contains(storedAs[i]), qPrintable(storedAs[i]));
            // What was there under the file's own name stays, unless replaced.
            if (storedAs[i] != names[i])
                QCOMPARE(w_->Content("", names[i].toStdString()), before[names[i]]);
        }
    }

    void aNameTheCalculatorCannotTakeIsEditedBeforeAnythingIsSent() {
        const QString good = MakeFile("Good", 30);
        const QString bad = MakeFile("my file.txt", 60);
        QString reason, suggested;
        QStringList checks;
        TModalAnswer questions([&](QWidget* modal) {
            auto* question = qobject_cast<ui::NameQuestion*>(modal);
            if (!question) return;
            reason = question->reasonLabel->text();
            suggested = question->nameEdit->text();
            QPushButton* send = question->buttons->button(QDialogButtonBox::Ok);
            // Each name typed is checked at once; Send waits for one the calculator can take.
            for (const QString typed : {"2x", "Tiny", "Good", "My File", "MyFile"}) {
                // Emptied first, so that each name is judged by itself and not added to the one
                // before.
                question->nameEdit->clear();
                QTest::keyClicks(question->nameEdit, typed);
                checks.append(typed + ": " + question->checkLabel->text() +
                              (send->isEnabled() ? " [send]" : ""));
            }
            // The last name typed, MyFile, is the one sent, not the suggestion.
            QTest::mouseClick(send, Qt::LeftButton);
        });
        Paste({good, bad});
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY2(reason.contains("my file.txt") && reason.contains("A name cannot hold spaces"),
                 qPrintable(reason));
        // The space and the extension are dropped from "my file.txt".
        QCOMPARE(suggested, QString("myfile"));
        // Good is not on the calculator yet: it counts as in use because the other pasted file
        // takes it. MyFile has an empty check text, hence the two spaces before [send].
        QCOMPARE(checks, (QStringList{"2x: A name cannot start with a digit",
                                      "Tiny: The name is in use in this folder",
                                      "Good: The name is in use in this folder",
                                      "My File: A name cannot hold spaces", "MyFile:  [send]"}));
        QCOMPARE(w_->Content("", "MyFile"), ReadAll(bad));
        QCOMPARE(w_->Content("", "Good"), ReadAll(good));
        QVERIFY(w_->Captions().contains("MyFile"));
    }

    void cancellingTheNameSendsNothing() {
        // Good needs no question and comes first, so it would be the one to go out if sending
        // began before the answers.
        const QString good = MakeFile("Good", 30);
        const QString bad = MakeFile("caf\u00e9\u4e2d", 60);
        QString reason;
        TModalAnswer questions([&](QWidget* modal) {
            auto* question = qobject_cast<ui::NameQuestion*>(modal);
            if (!question) return;
            reason = question->reasonLabel->text();
            QTest::keyClick(question, Qt::Key_Escape);
        });
        // Counted once the last case's final acknowledgement is across the terminal.
        const std::uint64_t bytes = SettledBytes(*w_->calculator);
        Paste({good, bad});
        QVERIFY2(reason.contains("characters that the calculator cannot take"), qPrintable(reason));
        // A cancelled name is not reported as an error.
        QCOMPARE(errors_.texts, QStringList());
        // An equal count shows that the paste caused no traffic at all, which the absence of Good
        // alone would not prove.
        QCOMPARE(SettledBytes(*w_->calculator), bytes);
        QVERIFY(!w_->Has("", "Good"));
    }
};

QTEST_MAIN(CollisionsTest)
#include "collisions_test.moc"
