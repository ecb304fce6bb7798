// Objects to a PC folder and PC files to the calculator without another program: "Copy to
// Folder…" and "Send Files…" from the tool bar, the Edit menu and the context menu; their file
// dialogs open in the last folder used (at first the home folder), with nothing typed in.
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include "tests/ui/TransferSupport.h"

namespace {

QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions)
        texts.append(action->isSeparator() ? "-" : action->text());
    return texts;
}

}  // namespace

class PcFoldersTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TPrivateTemp temp_;
    TErrorRecorder errors_;
    std::unique_ptr<TConnectedWindow> w_;

    // Answers the file dialogs with FILES chosen in FOLDER (none: FOLDER itself), noting where
    // each opened and what its name field held; other questions go to `question`.
    struct TDialogSeen {
        QString openedIn;
        QString typed;
        QString name;
    };
    std::unique_ptr<TModalAnswer> Answer(TDialogSeen& seen, const QString& folder,
                                         const QStringList& files,
                                         std::function<void(QWidget*)> question = {}) {
        return std::make_unique<TModalAnswer>([&seen, folder, files, question](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) {
                if (question) question(modal);
                return;
            }
            seen.name = dialog->objectName();
            seen.openedIn = dialog->directory().absolutePath();
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
                seen.typed = edit->text();
            dialog->setDirectory(folder);
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (files.isEmpty()) {
                // A folder dialog with nothing typed chooses the folder it shows.
                if (edit) edit->clear();
            } else {
                QStringList quoted;
                for (const QString& file : files) quoted.append('"' + file + '"');
                if (edit) edit->setText(quoted.join(' '));
            }
            static_cast<QDialog*>(dialog)->accept();
        });
    }

  private slots:
    void init() {
        w_ = std::make_unique<TConnectedWindow>();
        errors_.clear();
    }
    void cleanup() { w_.reset(); }

    void theCommandsAreOnTheToolBarTheEditMenuAndTheContextMenu() {
        MainWindow& form = *w_->form;
        for (QAction* action : {form.copyToFolderAction, form.sendFilesAction}) {
            QVERIFY(form.commandBar->actions().contains(action));
            QVERIFY(form.editMenu->actions().contains(action));
            QVERIFY(form.contextMenu->actions().contains(action));
        }
        // Delete, which cannot be undone, is the context menu's last command.
        QCOMPARE(form.contextMenu->actions().last(), form.deleteAction);
        QCOMPARE(Texts(form.contextMenu->actions()),
                 (QStringList{"&Copy", "&Paste", "Copy to F&older\u2026", "&Send Files\u2026", "-",
                              "Re&name", "New &Folder", "P&roperties", "-", "&Refresh", "-",
                              "&Delete"}));
    }

    void sendFilesSendsThePickedFilesAndTheNextDialogOpensWhereItWas() {
        QTemporaryDir pc;
        for (const QString name : {"Alpha", "Beta"})
            QVERIFY(WriteFile(QDir(pc.path()).filePath(name), name.toLatin1().repeated(30)));
        TDialogSeen seen;
        {
            auto answer = Answer(seen, pc.path(), {"Alpha", "Beta"});
            w_->form->sendFilesAction->trigger();
            QVERIFY(w_->WaitForIdle(60000));
        }
        QCOMPARE(seen.name, QString("sendDialog"));
        QCOMPARE(seen.openedIn, QDir::homePath());
        QCOMPARE(seen.typed, QString());
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(w_->Content("", "Alpha"), QByteArray("Alpha").repeated(30));
        QCOMPARE(w_->Content("", "Beta"), QByteArray("Beta").repeated(30));
        QVERIFY(w_->Captions().contains("Alpha") && w_->Captions().contains("Beta"));

        // The next dialog, for either command, opens where the last one was left.
        TDialogSeen again;
        {
            auto answer = Answer(again, pc.path(), {});
            w_->SelectOnly({"Tiny"});
            w_->form->copyToFolderAction->trigger();
            QVERIFY(w_->WaitForIdle(60000));
        }
        QCOMPARE(again.name, QString("folderDialog"));
        QCOMPARE(QDir(again.openedIn).canonicalPath(), QDir(pc.path()).canonicalPath());
    }

    void sendFilesTakesFoldersAsADropDoes() {
        QTemporaryDir pc;
        QVERIFY(QDir(pc.path()).mkpath("Unit/Week2"));
        QVERIFY(WriteFile(QDir(pc.path()).filePath("Unit/Quiz"), "first question"));
        QVERIFY(WriteFile(QDir(pc.path()).filePath("Unit/Week2/Test"), "second week's test"));
        QVERIFY(WriteFile(QDir(pc.path()).filePath("Gamma"), QByteArray("Gamma").repeated(30)));
        TDialogSeen seen;
        {
            auto answer = Answer(seen, pc.path(), {"Unit", "Gamma"});
            w_->form->sendFilesAction->trigger();
            QVERIFY(w_->WaitForIdle(60000));
        }
        QCOMPARE(seen.name, QString("sendDialog"));
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(w_->Content("Unit", "Quiz"), QByteArray("first question"));
        QCOMPARE(w_->Content("Unit/Week2", "Test"), QByteArray("second week's test"));
        QCOMPARE(w_->Content("", "Gamma"), QByteArray("Gamma").repeated(30));
        QVERIFY(w_->Captions().contains("Unit") && w_->Captions().contains("Gamma"));

        // The next dialog opens where the folder was picked, not inside it.
        TDialogSeen again;
        {
            auto answer = Answer(again, pc.path(), {});
            w_->SelectOnly({"Tiny"});
            w_->form->copyToFolderAction->trigger();
            QVERIFY(w_->WaitForIdle(60000));
        }
        QCOMPARE(QDir(again.openedIn).canonicalPath(), QDir(pc.path()).canonicalPath());
    }

    void copyToFolderFetchesTheSelectionAndAsksBeforeReplacing() {
        QTemporaryDir pc;
        TDialogSeen seen;
        w_->SelectOnly({"Notes", "Xv"});
        {
            auto answer = Answer(seen, pc.path(), {});
            w_->form->copyToFolderAction->trigger();
            QVERIFY(w_->WaitForIdle(60000));
        }
        QCOMPARE(seen.openedIn, QDir::homePath());
        QCOMPARE(errors_.texts, QStringList());
        const QString notes = QDir(pc.path()).filePath("Notes");
        QCOMPARE(ReadAll(notes), w_->Content("", "Notes"));
        QCOMPARE(ReadAll(QDir(pc.path()).filePath("Xv")), w_->Content("", "Xv"));

        // Files of those names are there now: the question comes first, for each name in use
        // with "for all"; Cancel fetches nothing.
        for (const QString& answerButton : {QString("cancel"), QString("replace")}) {
            QVERIFY(WriteFile(notes, "changed on the PC"));
            QStringList asked;
            const std::uint64_t bytes = w_->Bytes();
            auto answers = Answer(seen, pc.path(), {}, [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!box || box->objectName() != "replaceQuestion") return;
                asked.append(box->text());
                if (answerButton == "cancel") {
                    QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
                    return;
                }
                box->checkBox()->setChecked(true);
                QTest::mouseClick(box->findChild<QPushButton*>("replaceButton"), Qt::LeftButton);
            });
            w_->form->copyToFolderAction->trigger();
            QVERIFY(w_->WaitForIdle(60000));
            // Asked about the first name; the answer stands for the other one.
            QCOMPARE(asked.size(), 1);
            QVERIFY2(asked[0].contains("Notes"), qPrintable(asked[0]));
            if (answerButton == "cancel") {
                QCOMPARE(ReadAll(notes), QByteArray("changed on the PC"));
                QCOMPARE(w_->Bytes(), bytes);
            } else {
                QCOMPARE(ReadAll(notes), w_->Content("", "Notes"));
            }
        }
        QCOMPARE(errors_.texts, QStringList());
    }
};

QTEST_MAIN(PcFoldersTest)
#include "pcfolders_test.moc"
