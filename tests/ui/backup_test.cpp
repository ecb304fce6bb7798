// The window on the backup layer, with real keys: New Folder makes a folder under a free name
// and opens its name's editor; Back Up and Restore take the whole calculator into a PC folder
// and back, under one dialog for the whole job that reads the tree first and can be
// cancelled.
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "tests/ui/JobAnswers.h"
#include "tests/ui/TransferSupport.h"
#include "ui/JobDialog.h"

namespace {

// Every object of the calculator below `dir`, "DIR/NAME" against its bytes.
QMap<QString, QByteArray> Tree(const sim::VirtualCalculator& calculator, const std::string& dir) {
    QMap<QString, QByteArray> files;
    for (const sim::Entry& e : calculator.List(dir)) {
        const std::string path = dir.empty() ? e.name : dir + "/" + e.name;
        if (e.isDirectory) {
            files[QString::fromLatin1(path.c_str()) + "/"] = {};
            files.insert(Tree(calculator, path));
        } else {
            files[QString::fromLatin1(path.c_str())] =
                QByteArray::fromStdString(*calculator.Content(dir, e.name));
        }
    }
    return files;
}

}  // namespace

class BackupTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TPrivateTemp temp_;
    TErrorRecorder errors_;

    static void Activate(MainWindow& form) {
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }

  private slots:
    void newFolderTakesAFreeNameAndOpensItsEditor() {
        TConnectedWindow w;
        Activate(*w.form);
        QAbstractItemView* view = w.List()->CurrentView();
        QStringList made;
        for (const char* expected : {"NEWDIR", "NEWDIR1"}) {
            view->setFocus();
            QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
            // The editor opens once the folder is made and listed.
            QVERIFY(QTest::qWaitFor([&] { return w.List()->IsEditing(); }, 30000));
            QCOMPARE(errors_.texts, QStringList());
            QVERIFY2(w.calculator->List(expected).empty() && w.Captions().contains(expected),
                     expected);
            // The editor is on the new folder: Escape keeps the name.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!w.List()->IsEditing());
            made.append(expected);
        }
        bool isFolder = false;
        for (const sim::Entry& e : w.calculator->List(""))
            if (e.name == "NEWDIR1") isFolder = e.isDirectory;
        QVERIFY(isFolder);

        // A name typed into the editor renames the new folder on the calculator.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(QTest::qWaitFor([&] { return w.List()->IsEditing(); }, 30000));
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(editor));
        QTest::keyClicks(editor, "PHOTOS");
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits once control is back in the event loop; the rename's listing shows.
        QVERIFY(QTest::qWaitFor([&] { return !w.List()->IsEditing(); }, 5000));
        const auto madeOver = [&] {
            for (const sim::Entry& e : w.calculator->List(""))
                if (e.name == "PHOTOS") return e.isDirectory;
            return false;
        };
        QVERIFY(QTest::qWaitFor([&] { return madeOver() && !w.form->Busy(); }, 30000));
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY2(w.Captions().contains("PHOTOS"), qPrintable(w.Captions().join(',')));
        QVERIFY(!w.Captions().contains("NEWDIR2"));
        // In the tree as well, under the folder it was made in.
        QStringList nodes;
        for (int i = 0; i < w.form->RootNode()->childCount(); ++i)
            nodes.append(w.form->RootNode()->child(i)->text(0));
        QVERIFY2(nodes.contains("PHOTOS") && nodes.contains("NEWDIR"), qPrintable(nodes.join(',')));
    }

    void backUpThenRestoreIntoAnEmptyCalculator() {
        QTemporaryDir pc;
        const QString folder = pc.filePath("Kalix backup");
        QVERIFY(QDir().mkpath(folder));
        QMap<QString, QByteArray> original;
        QStringList jobTexts, contradictions;
        // The object's line speaks of the object the job's line names, or of none.
        const auto watchJob = [&jobTexts, &contradictions] {
            JobDialog* job = VisibleJob();
            if (!job) return;
            const QString line = job->jobLabel->text(), object = job->objectLabel->text();
            if (!jobTexts.contains(line)) jobTexts.append(line);
            const QRegularExpressionMatch named =
                QRegularExpression("^Object \\d+ of \\d+: (.*)$").match(line);
            if (named.hasMatch() && !object.isEmpty() && !object.contains(named.captured(1)))
                contradictions.append(line + " / " + object);
        };
        {
            TConnectedWindow w;
            Activate(*w.form);
            original = Tree(*w.calculator, "");
            TFolderAnswer answer(folder);
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, watchJob);
            look.start(10);
            w.form->backUpAction->trigger();
            QVERIFY(w.WaitForIdle(300000));
            look.stop();
            QVERIFY2(errors_.texts.isEmpty(), qPrintable(errors_.texts.join(" | ")));
            QCOMPARE(answer.times, 1);
            QVERIFY2(w.form->StatusText(0).startsWith("Backed up"),
                     qPrintable(w.form->StatusText(0)));
        }
        QVERIFY(QFile::exists(folder + "/manifest.json"));
        QVERIFY(QFile::exists(folder + "/GAMES/CHESS/Board"));
        // The tree is read first and says so, then the objects go one by one.
        QVERIFY2(
            jobTexts.join('\n').contains(QRegularExpression("Reading folder \\d+ of \\d+: GAMES")),
            qPrintable(jobTexts.join(" | ")));
        QVERIFY2(jobTexts.join('\n').contains(QRegularExpression("Object \\d+ of \\d+")),
                 qPrintable(jobTexts.join(" | ")));
        QVERIFY2(contradictions.isEmpty(), qPrintable(contradictions.join(" | ")));

        sim::Options empty;
        empty.seed = false;
        TConnectedWindow w(empty);
        Activate(*w.form);
        QVERIFY(Tree(*w.calculator, "").isEmpty());
        TFolderAnswer answer(folder);
        w.form->restoreAction->trigger();
        QVERIFY(w.WaitForIdle(300000));
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(Tree(*w.calculator, ""), original);
        QVERIFY(w.Captions().contains("GAMES"));
    }

    void cancelEndsTheBackupWithWholeObjectsOnly() {
        QTemporaryDir pc;
        sim::Options paced;
        paced.bitRate = 38400;
        TConnectedWindow w(paced);
        QVERIFY(QDir().mkpath(pc.filePath("backup")));
        Activate(*w.form);
        TFolderAnswer answer(pc.filePath("backup"));
        bool pressed = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* job = qobject_cast<JobDialog*>(window);
                // From the third object on: on a fast clock an object may come and go between
                // two looks.
                static const QRegularExpression object("^Object (\\d+) ");
                const QRegularExpressionMatch at =
                    job ? object.match(job->jobLabel->text()) : QRegularExpressionMatch();
                if (!pressed && job && job->isVisible() && at.hasMatch() &&
                    at.captured(1).toInt() >= 3) {
                    pressed = true;
                    QTest::mouseClick(job->cancelButton, Qt::LeftButton);
                }
            }
        });
        look.start(5);
        w.form->backUpAction->trigger();
        QVERIFY(w.WaitForIdle(300000));
        look.stop();
        QVERIFY(pressed);
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY2(w.form->StatusText(0).contains("cancelled"), qPrintable(w.form->StatusText(0)));
        // What the folder holds is what the manifest lists, each file whole.
        QFile manifest(pc.filePath("backup/manifest.json"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        const QByteArray listed = manifest.readAll();
        int files = 0;
        const QString backup = pc.filePath("backup");
        for (QDirIterator it(backup, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (path.endsWith("manifest.json")) continue;
            ++files;
            QVERIFY2(listed.contains(QDir(backup).relativeFilePath(path).toUtf8()),
                     qPrintable(path));
        }
        QVERIFY(files >= 1);
        QVERIFY(!w.form->Busy());

        // A backup cut short is refused by the window's restore, as by the command line's,
        // before anything is sent (the window reads its folder again afterwards).
        const std::string letters = w.calculator->CommandLettersReceived();
        w.form->restoreAction->trigger();
        QVERIFY(w.WaitForIdle(300000));
        QCOMPARE(errors_.texts.size(), 1);
        QVERIFY2(errors_.texts[0].contains("holds a backup that was cut short before it was "
                                           "complete") &&
                     errors_.texts[0].contains("nothing was sent"),
                 qPrintable(errors_.texts[0]));
        const std::string sent = w.calculator->CommandLettersReceived().substr(letters.size());
        QVERIFY2(sent.find_first_of("GP") == std::string::npos, sent.c_str());
    }
};

QTEST_MAIN(BackupTest)
#include "backup_test.moc"
