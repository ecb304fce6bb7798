// Files arriving on the calculator: dropped on the list or pasted, in either desktop form, local
// files only, under names the calculator can store under, a name in use replaced only when the
// user says so, stopping at the first failed transfer, and the listing that checked the effect
// shown at once.
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "tests/ui/TransferSupport.h"

namespace {

// Builds the data a file manager would offer for these paths. "urls" fills Qt's standard URL list,
// "gnome" only the desktop's own type, so a test using it proves that this type alone is enough;
// any other form leaves the data empty. The caller owns the result until it hands it to the
// clipboard.
QMimeData* FileListData(const QString& form, const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    if (form == "urls") data->setUrls(urls);
    if (form == "gnome") {
        QByteArray list = "copy";
        for (const QUrl& url : urls) list += "\n" + url.toEncoded();
        data->setData("x-special/gnome-copied-files", list);
    }
    return data;
}

}  // namespace

class DropInTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TPrivateTemp temp_;
    TErrorRecorder errors_;
    QTemporaryDir files_;
    // One window and one calculator serve every test, and Qt Test runs the slots in the order they
    // are declared, so what one test stores is still there for the next. New tests need file names
    // not used above them unless they mean to replace something.
    std::unique_ptr<TConnectedWindow> w_;

    // A PC file with text contents (the calculator keeps no trailing fill bytes).
    QString MakeFile(const QString& name, int size) {
        QByteArray bytes;
        // Writes "0 1 2 ..." until the size is reached or passed, and the cut below makes it
        // exact: for 300 bytes the loop ends after "102 " with 302 bytes, and two are dropped.
        for (int i = 0; bytes.size() < size; ++i) bytes += QByteArray::number(i) + ' ';
        bytes.truncate(size);
        const QString path = files_.filePath(name);
        // QVERIFY can only stand in a function returning void, so a failed write is told to the
        // caller as an empty path.
        return WriteFile(path, bytes) ? path : QString();
    }

    // The files go out by the gesture: dropped on the list, or pasted from the clipboard.
    void Send(const QString& gesture, const QStringList& paths) {
        // Any gesture other than "drop" pastes. The data of a drop is owned here and lives until
        // DropOnList has returned. A check that fails in this helper returns from the helper only:
        // the test is marked as failed, but its caller runs on.
        if (gesture == "drop") {
            std::unique_ptr<QMimeData> data(FileListData("urls", paths));
            QVERIFY(DropOnList(w_->List(), data.get()));
        } else {
            // The clipboard takes ownership of the data, so it must not be held in a unique_ptr as
            // the dropped data is.
            QGuiApplication::clipboard()->setMimeData(FileListData("urls", paths));
            w_->form->pasteAction->trigger();
        }
        // The files go out after the gesture has returned; without this wait the caller would
        // compare counts and contents too early.
        QVERIFY(w_->WaitForIdle(60000));
    }

    // Nothing of a refused list reaches the line.
    void ExpectRefused(std::uint64_t bytes, const QString& entry) {
        // The count is checked first because a failed QCOMPARE leaves the function, which keeps
        // texts[0] below from being read out of an empty list.
        QCOMPARE(errors_.texts.size(), 1);
        QVERIFY2(errors_.texts[0].contains("Only files on this computer") &&
                     errors_.texts[0].contains(entry),
                 qPrintable(errors_.texts[0]));
        // The caller takes this count just before the gesture, so equality means that not even a
        // listing was requested.
        QCOMPARE(w_->Bytes(), bytes);
        QVERIFY(w_->form->waitPanel->isHidden());
        QVERIFY(!w_->form->Busy());
    }

  private slots:
    // When a check fails here, Qt Test runs none of the tests, so the others can rely on a
    // connected window whose list accepts drops.
    void initTestCase() {
        w_ = std::make_unique<TConnectedWindow>();
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(w_->List()->acceptDrops());
    }
    void cleanupTestCase() { w_.reset(); }
    // Runs before each test and each data row, so every one of them counts its errors from zero.
    void init() { errors_.clear(); }

    void dropSendsEachFileUnderItsNameAndShowsTheListingAtOnce() {
        const QStringList names = {"Prog", "Second"};
        QStringList paths;
        for (const QString& name : names) paths.append(MakeFile(name, 700));
        std::unique_ptr<QMimeData> data(FileListData("urls", paths));
        const qsizetype listings = w_->Listings();
        bool waitPanel = false;
        // The callback runs as a transfer dialog appears and overwrites the flag each time, so the
        // check below sees the state at the last file.
        TProgressWatch watch(
            *w_->form, [&](TransferDialog*) { waitPanel = !w_->form->waitPanel->isHidden(); });

        QVERIFY(DropOnList(w_->List(), data.get()));
        // The source of the drop is not kept waiting: the files go out afterwards.
        QCOMPARE(watch.shown, 0);
        QVERIFY(w_->form->Busy());
        QVERIFY(w_->WaitForIdle(60000));
        QCOMPARE(errors_.texts, QStringList());
        // One dialog per file: two names, two dialogs.
        QCOMPARE(watch.shown, names.size());
        QVERIFY(waitPanel);
        QVERIFY(w_->form->waitPanel->isHidden());
        QVERIFY(!w_->form->transferDialog->isVisible());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(w_->Content("", names[i].toStdString()), ReadAll(paths[i]));
        // The listing that checked the effect is the one shown: no other follows.
        QCOMPARE(w_->Listings(), listings + 1);
        for (const QString& name : names) QVERIFY2(w_->Captions().contains(name), qPrintable(name));
        QCOMPARE(w_->form->StatusText(0), QString("Ready"));
    }

    void dropOfANonLocalEntryIsRefusedWhole() {
        const QString local = MakeFile("Local", 50);
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(local), QUrl("sftp://host/remote.txt")});
        const std::uint64_t bytes = w_->Bytes();
        // The list takes this drop, since it does carry URLs; the refusal follows as an error
        // text. Plain text, in the next test, is turned down by the list itself.
        QVERIFY(DropOnList(w_->List(), data.get()));
        QVERIFY(w_->WaitForIdle());
        ExpectRefused(bytes, "sftp://host/remote.txt");
        QVERIFY(!w_->Has("", "Local"));
    }

    void dropOfSomethingElseThanAFileListIsNotTaken() {
        QMimeData text;
        // The text reads like a path, but setText offers it as plain text only, without any URL.
        text.setText("/etc/hostname");
        QVERIFY(!DropOnList(w_->List(), &text));
    }

    // Every name is checked before anything is sent: a name the calculator cannot store under
    // (or one it has no characters for) is asked another name for, with the reason; Cancel
    // there sends nothing of the list.
    void aNameTheCalculatorCannotStoreUnderIsAskedForWithNothingSent_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("drop, a space") << "drop"
                                       << "my file"
                                       << "A name cannot hold spaces.";
        QTest::newRow("paste, a space") << "paste"
                                        << "my file"
                                        << "A name cannot hold spaces.";
        // The expected reason ends in two dots: the first is the refused character, the second the
        // full stop.
        QTest::newRow("paste, an extension") << "paste"
                                             << "notes.txt"
                                             << "A name cannot hold the character ..";
        QTest::newRow("drop, a leading digit") << "drop"
                                               << "2nd"
                                               << "A name cannot start with a digit.";
        // U+00E9 belongs to Latin-1 and U+4E2D does not, so one unsuitable character is enough to
        // have the whole name refused.
        QTest::newRow("paste, outside Latin-1")
            << "paste"
            << "caf\u00e9\u4e2d"
            << "it holds characters that the calculator cannot take.";
    }
    void aNameTheCalculatorCannotStoreUnderIsAskedForWithNothingSent() {
        QFETCH(QString, gesture);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString good = MakeFile("Good", 20);
        const QString bad = MakeFile(name, 20);
        const std::uint64_t bytes = w_->Bytes();
        TProgressWatch watch(*w_->form);
        QStringList asked;
        // The question is answered from inside Send, while its box is open. Other modal windows
        // are left alone, and Escape stands for Cancel.
        TModalAnswer cancel([&](QWidget* modal) {
            if (modal->objectName() != "nameQuestion") return;
            asked.append(modal->findChild<QLabel*>("reasonLabel")->text());
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        // The good file comes first on purpose: if names were checked one at a time while sending,
        // "Good" would already be stored when the bad one came up.
        Send(gesture, {good, bad});
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].contains(QString("\u201C%1\u201D").arg(name)) &&
                     asked[0].contains(": " + reason),
                 qPrintable(asked[0]));
        // Cancelling is the user's choice, not a failure, so no error may be reported.
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(w_->Bytes(), bytes);
        QCOMPARE(watch.shown, 0);
        QVERIFY(!w_->Has("", "Good"));
        QVERIFY(w_->form->waitPanel->isHidden());
    }

    void aFileThatCannotBeReadRefusesTheListBeforeAnythingIsSent() {
        const QString missing = files_.filePath("Missing");
        const QString after = MakeFile("After", 40);
        const std::uint64_t bytes = w_->Bytes();
        TProgressWatch watch(*w_->form);
        // The readable file precedes the missing one, so this also fails if files are opened only
        // when their turn comes.
        Send("drop", {after, missing});
        QCOMPARE(errors_.texts.size(), 1);
        QVERIFY2(errors_.texts[0].contains(missing), qPrintable(errors_.texts[0]));
        QCOMPARE(w_->Bytes(), bytes);
        QCOMPARE(watch.shown, 0);
        QVERIFY(!w_->Has("", "After"));
    }

    void dropStopsAtTheFirstFailedTransfer() {
        // The calculator cancels the first file's transfer; the next one is not sent.
        const QString first = MakeFile("First", 300);
        const QString after = MakeFile("Then", 40);
        // Set before the list goes out, so that the first transfer is the one to meet the fault.
        w_->calculator->InjectFault(sim::Fault::Cancel);
        QStringList captions;
        TProgressWatch watch(
            *w_->form, [&](TransferDialog* dialog) { captions.append(dialog->windowTitle()); });
        Send("drop", {first, after});
        // A second dialog would add a second caption, so this one entry shows that the transfer of
        // "Then" was never begun.
        QCOMPARE(captions, QStringList{"Copying First"});
        QCOMPARE(errors_.texts.size(), 1);
        QVERIFY2(errors_.texts[0].contains("Copying " + first + " to the calculator failed"),
                 qPrintable(errors_.texts[0]));
        QVERIFY(!w_->Has("", "Then"));
        // The folder is read again, and the list shows what the calculator holds.
        QCOMPARE(w_->Captions().contains("First"), w_->Has("", "First"));
        // "Then" must be absent outright, whereas for "First" the test only asks that the list and
        // the calculator agree.
        QVERIFY(!w_->Captions().contains("Then"));
        QVERIFY(w_->form->waitPanel->isHidden());
        QVERIFY(!w_->form->transferDialog->isVisible());
        QVERIFY2(w_->form->StatusText(0).contains("failed"), qPrintable(w_->form->StatusText(0)));
    }

    void pasteSendsTheClipboardsFiles() {
        const QString path = MakeFile("Pasted", 1200);
        QGuiApplication::clipboard()->setMimeData(FileListData("gnome", {path}));
        // Emitted by hand in place of opening the Edit menu, so that the state of the Paste
        // command is read as the user would find it.
        emit w_->form->editMenu->aboutToShow();
        QVERIFY(w_->form->pasteAction->isEnabled());
        // Starts as the opposite of what is expected, so a callback that never ran fails the test.
        // The drop of two files starts from false for the same reason: there the wait panel must
        // show behind the dialog, here, with a single file, it must not.
        bool waitPanel = true;
        TProgressWatch watch(
            *w_->form, [&](TransferDialog*) { waitPanel = !w_->form->waitPanel->isHidden(); });
        w_->form->pasteAction->trigger();
        QVERIFY(w_->WaitForIdle(60000));
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(watch.shown, 1);
        QVERIFY(!waitPanel);
        QCOMPARE(w_->Content("", "Pasted"), ReadAll(path));
        QVERIFY(w_->Captions().contains("Pasted"));
    }

    void pasteWithoutFileListSendsNothing() {
        QGuiApplication::clipboard()->setText("no files here");
        const std::uint64_t bytes = w_->Bytes();
        TProgressWatch watch(*w_->form);
        w_->form->pasteAction->trigger();
        QVERIFY(w_->WaitForIdle());
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(watch.shown, 0);
        QCOMPARE(w_->Bytes(), bytes);
    }

    void pasteRefusesWhatIsNotAFileOnThisComputer_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("web") << "https://example.org/a.txt";
        QTest::newRow("trash") << "trash:///old.txt";
    }
    void pasteRefusesWhatIsNotAFileOnThisComputer() {
        QFETCH(QString, entry);
        auto* data = new QMimeData;
        // Put together by hand because FileListData can only make local URLs. The valid file
        // stands before the foreign entry, so sending entries as they are read would be noticed.
        data->setData(
            "x-special/gnome-copied-files",
            "copy\n" + QUrl::fromLocalFile(MakeFile("Ok", 20)).toEncoded() + "\n" + entry.toUtf8());
        QGuiApplication::clipboard()->setMimeData(data);
        const std::uint64_t bytes = w_->Bytes();
        // There is no wait after this: the refusal must be complete when trigger() returns.
        w_->form->pasteAction->trigger();
        ExpectRefused(bytes, entry);
    }

    // Files named like objects of the folder: each name in use is asked about before anything
    // is sent, and only Replace stores over the calculator's object.
    void aNameInUseIsReplacedOnlyWhenTheUserSaysSo_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QStringList>("names");    // the files sent, in order
        QTest::addColumn<QStringList>("answers");  // to the questions, in turn
        QTest::addColumn<QStringList>("stored");   // the files that end up on the calculator
        QTest::newRow("Replace") << "paste" << QStringList{"Tiny"} << QStringList{"Replace"}
                                 << QStringList{"Tiny"};
        QTest::newRow("drop, Replace")
            << "drop" << QStringList{"Notes"} << QStringList{"Replace"} << QStringList{"Notes"};
        QTest::newRow("Skip") << "paste" << QStringList{"Tiny"} << QStringList{"Skip"}
                              << QStringList{};
        QTest::newRow("Cancel") << "paste" << QStringList{"Tiny"} << QStringList{"Cancel"}
                                << QStringList{};
        QTest::newRow("Escape") << "paste" << QStringList{"Tiny"} << QStringList{"Escape"}
                                << QStringList{};
        // "NewOne" is free, so it needs no answer and is stored although "Hello" before it was
        // skipped.
        QTest::newRow("Replace one, Skip the other")
            << "paste" << QStringList{"Xv", "Hello", "NewOne"} << QStringList{"Replace", "Skip"}
            << QStringList{"Xv", "NewOne"};
        // One answer settles both "Xv" and "Hello"; the free name after them is still sent.
        QTest::newRow("Skip for all") << "paste" << QStringList{"Xv", "Hello", "NewTwo"}
                                      << QStringList{"Skip for all"} << QStringList{"NewTwo"};
        // The free name comes first, yet Cancel at "Hello" must hold it back too, which works only
        // if all questions come before the first transfer.
        QTest::newRow("Cancel sends none")
            << "drop" << QStringList{"NewThree", "Hello"} << QStringList{"Cancel"} << QStringList{};
    }
    void aNameInUseIsReplacedOnlyWhenTheUserSaysSo() {
        QFETCH(QString, gesture);
        QFETCH(QStringList, names);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, stored);
        QStringList paths;
        QMap<QString, QByteArray> before;
        for (const QString& name : names) {
            // Sizes run 200, 201, 202, so the files of one row differ from each other and a mix-up
            // between them shows.
            paths.append(MakeFile(name, 200 + static_cast<int>(paths.size())));
            // Empty content stands for a name not in use; the checks below rely on this both to
            // count the names in use and to expect a skipped free name to stay absent.
            before[name] = w_->Content("", name.toStdString());
        }
        const std::uint64_t bytes = w_->Bytes();
        QStringList asked;
        QList<bool> offeredForAll;
        TModalAnswer questions([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || box->objectName() != "replaceQuestion") return;
            asked.append(box->text());
            offeredForAll.append(box->checkBox() != nullptr);
            // The text has just been appended, so question 1 takes answer 0. Past the end, value()
            // gives an empty string, which finds no button and falls through to Cancel; the
            // comparison of the two sizes then reports the extra question.
            const QString answer = answers.value(static_cast<int>(asked.size()) - 1);
            if (answer == "Escape") return QTest::keyClick(box, Qt::Key_Escape);
            // Must come before the click, which closes the box.
            if (answer.endsWith("for all") && box->checkBox()) box->checkBox()->setChecked(true);
            // The first word names the button: "Skip for all" becomes "skipButton".
            const QString button = answer.section(' ', 0, 0).toLower() + "Button";
            if (auto* own = box->findChild<QPushButton*>(button))
                return QTest::mouseClick(own, Qt::LeftButton);
            QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
        });
        Send(gesture, paths);

        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(asked.size(), answers.size());
        for (int i = 0; i < asked.size(); ++i) {
            QVERIFY2(asked[i].contains("already on the calculator"), qPrintable(asked[i]));
            // "For all" is offered while more names in use follow.
            const qsizetype inUse = std::count_if(
                names.begin(), names.end(), [&](const QString& n) { return !before[n].isEmpty(); });
            // With "Xv" and "Hello" in use the first question offers the check box (1 < 2) and the
            // second does not (2 < 2 fails); with a single name in use it is never offered.
            QCOMPARE(offeredForAll[i], i + 1 < inUse);
        }
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray now = w_->Content("", names[i].toStdString());
            if (stored.contains(names[i]))
                QCOMPARE(now, ReadAll(paths[i]));
            else
                QCOMPARE(now, before[names[i]]);
            // The list must match the calculator for every name, stored or not.
            QCOMPARE(w_->Captions().contains(names[i]), !now.isEmpty());
        }
        // When nothing is to be stored, the questions alone must cause no traffic at all.
        if (stored.isEmpty()) QCOMPARE(w_->Bytes(), bytes);
    }

    // Stays the last test, as it leaves the shared window disconnected.
    void withoutConnectionDropAndPasteStopAtOnce() {
        w_->form->portList->setCurrentIndex(w_->form->portList->count() - 1);
        w_->form->onPortChosen();  // "disconnect"
        QVERIFY(w_->WaitForIdle());
        QVERIFY(!w_->form->Connected());
        // Drops whatever disconnecting may have reported, so only the two calls below are judged.
        errors_.clear();
        const QString path = MakeFile("Late", 20);
        QGuiApplication::clipboard()->setMimeData(FileListData("urls", {path}));
        TProgressWatch watch(*w_->form);
        // Both entry points are called directly, since a greyed Paste command would never reach
        // them. Each must give up without an error, a dialog or a window left busy.
        ui::Guarded([&] { w_->form->pasteFiles(); });
        ui::Guarded([&] { w_->form->sendPcFiles({path}); });
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(watch.shown, 0);
        QVERIFY(!w_->form->Busy());
        QVERIFY(w_->form->waitPanel->isHidden());
    }
};

QTEST_MAIN(DropInTest)
#include "dropin_test.moc"
