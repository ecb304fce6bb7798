// The questions of the window's backup jobs, answered with real keys and clicks: Escape in the
// job's dialog asks before it cancels, a folder that holds a backup offers a quick backup, and a
// restore over existing objects asks what to do with them.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "tests/ui/JobAnswers.h"
#include "tests/ui/TransferSupport.h"
#include "ui/JobDialog.h"

class JobQuestionsTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TPrivateTemp temp_;
    TErrorRecorder errors_;

    static void Activate(MainWindow& form) {
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }

  private slots:
    // Escape, pressed to close a menu as often as not, asks the core's question first: Enter
    // keeps the job going (Keep Running is the default), and only "Cancel the Job" ends it.
    void escapeInTheJobAsksBeforeCancelling() {
        QTemporaryDir pc;
        sim::Options paced;
        paced.bitRate = 38400;
        TConnectedWindow w(paced);
        QVERIFY(QDir().mkpath(pc.filePath("backup")));
        Activate(*w.form);
        TFolderAnswer answer(pc.filePath("backup"));
        int step = 0;
        QString asked;
        bool cancelledWhileAsked = true;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            JobDialog* job = VisibleJob();
            if (!job) return;
            const QString line = job->jobLabel->text();
            if ((step == 0 && line.startsWith("Object 2 ")) ||
                (step == 2 && line.startsWith("Object 4 "))) {
                QTest::keyClick(job, Qt::Key_Escape);
                ++step;
            } else if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                       (step == 1 || step == 3) && box && box->isVisible() &&
                       box->objectName() == "cancelJobQuestion") {
                asked = box->text();
                cancelledWhileAsked = job->Cancelled();
                if (step == 1) {
                    QTest::keyClick(box, Qt::Key_Return);
                } else {
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == "Cancel the &Job") QTest::mouseClick(b, Qt::LeftButton);
                }
                ++step;
            }
        });
        look.start(5);
        w.form->backUpAction->trigger();
        QVERIFY(w.WaitForIdle(300000));
        look.stop();
        QCOMPARE(step, 4);  // asked twice; the job went on from object 2 to object 4 between
        QVERIFY2(asked.contains("Cancel"), qPrintable(asked));
        QVERIFY(!cancelledWhileAsked);
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY2(w.form->StatusText(0).contains("cancelled"), qPrintable(w.form->StatusText(0)));
    }

    // A folder that holds a backup: the window asks Fetch All or Quick, and a quick backup of
    // an unchanged calculator keeps every object and says so. Restoring it over the objects
    // asks what to do with them, after saying how many exist.
    void quickBackupAndARestoreOverExistingObjectsAsk() {
        QTemporaryDir pc;
        const QString folder = pc.filePath("backup");
        QVERIFY(QDir().mkpath(folder));
        sim::Options empty;
        empty.seed = false;
        TConnectedWindow w(empty);
        w.calculator->Put("", sim::Entry{"Memo", false, sim::kStringType, "first memo text", {}});
        w.calculator->Put("", sim::Entry{"Prog", false, sim::kProgramType, "1 2 + DROP", {}});
        Activate(*w.form);
        TFolderAnswer answer(folder);
        w.form->backUpAction->trigger();
        QVERIFY(w.WaitForIdle(300000));
        QVERIFY2(w.form->StatusText(0).startsWith("Backed up 2 objects (2 fetched)"),
                 qPrintable(w.form->StatusText(0)));

        TQuestionAnswer quick("quickQuestion", "Quick");
        w.form->backUpAction->trigger();
        QVERIFY(w.WaitForIdle(300000));
        QCOMPARE(quick.texts.size(), 1);
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(w.form->StatusText(0),
                 "Backed up 2 objects (0 fetched, 2 kept from the earlier backup without "
                 "fetching)");

        w.calculator->Put("", sim::Entry{"Memo", false, sim::kStringType, "other memo text", {}});
        const struct {
            const char* button;
            const char* status;
            const char* memo;
        } answers[] = {
            {"Skip Existing", "Restored 0 objects (2 skipped: on the calculator already)",
             "other memo text"},
            {"Replace All", "Restored 2 objects", "first memo text"},
        };
        for (const auto& a : answers) {
            TQuestionAnswer existing("existingQuestion", a.button);
            w.form->restoreAction->trigger();
            QVERIFY(w.WaitForIdle(300000));
            const QString status = w.form->StatusText(0);
            QCOMPARE(errors_.texts, QStringList());
            QCOMPARE(existing.texts.size(), 1);
            QVERIFY2(existing.texts[0].startsWith("2 of the backup's 2 objects are on the "
                                                  "calculator already"),
                     qPrintable(existing.texts[0]));
            QCOMPARE(status, QString(a.status));
            QCOMPARE(w.Content("", "Memo"), QByteArray(a.memo));
        }
    }
};

QTEST_MAIN(JobQuestionsTest)
#include "job_questions_test.moc"
