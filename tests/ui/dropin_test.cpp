// Files arriving on the calculator: dropped on the list or pasted, in either desktop form, local
// files only, stopping at the first failed transfer, and the list read again a second later.
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QUrl>

#include "tests/ui/TransferSupport.h"

namespace {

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
    std::unique_ptr<TConnectedWindow> w_;

    // A PC file with text contents (the calculator keeps no trailing fill bytes).
    QString MakeFile(const QString& name, int size) {
        QByteArray bytes;
        for (int i = 0; bytes.size() < size; ++i) bytes += QByteArray::number(i) + ' ';
        bytes.truncate(size);
        const QString path = files_.filePath(name);
        return WriteFile(path, bytes) ? path : QString();
    }

    // Nothing of a refused list reaches the line.
    void ExpectRefused(qsizetype texts, const QString& entry) {
        QCOMPARE(errors_.texts.size(), 1);
        QVERIFY2(errors_.texts[0].contains("Only files on this computer") &&
                     errors_.texts[0].contains(entry),
                 qPrintable(errors_.texts[0]));
        QCOMPARE(w_->CommandTexts(), texts);
        QVERIFY(!w_->form->refreshTimer->isActive());
        QVERIFY(w_->form->waitPanel->isHidden());
        QVERIFY(!w_->form->Busy());
    }

  private slots:
    void initTestCase() {
        w_ = std::make_unique<TConnectedWindow>();
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(w_->List()->acceptDrops());
    }
    void cleanupTestCase() { w_.reset(); }
    void init() { errors_.clear(); }

    void dropSendsEachFileUnderItsNameAndReadsTheListAgain_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("urls") << "urls" << QStringList{"prog.txt", "Second"};
        // The GNOME form of the list comes through the paste below.
    }
    void dropSendsEachFileUnderItsNameAndReadsTheListAgain() {
        QFETCH(QString, form);
        QFETCH(QStringList, names);
        QStringList paths;
        for (const QString& name : names) paths.append(MakeFile(name, 700));
        std::unique_ptr<QMimeData> data(FileListData(form, paths));
        const qsizetype texts = w_->CommandTexts();
        bool waitPanel = false;
        TProgressWatch watch(
            *w_->form, [&](TransferDialog*) { waitPanel = !w_->form->waitPanel->isHidden(); });

        QVERIFY(DropOnList(w_->List(), data.get()));
        // The source of the drop is not kept waiting: the files go out afterwards.
        QCOMPARE(watch.shown, 0);
        QVERIFY(QTest::qWaitFor([&] { return w_->form->refreshTimer->isActive(); }, 60000));
        QElapsedTimer sinceEnd;
        sinceEnd.start();
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(watch.shown, names.size());
        QVERIFY(waitPanel);
        QVERIFY(w_->form->waitPanel->isHidden());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(w_->Content("", names[i].toStdString()), ReadAll(paths[i]));
        QVERIFY(w_->CommandTextsSince(texts)[0].trimmed() == "HOME");

        // Not yet in the list: it is read again a second after the last transfer.
        for (const QString& name : names) QVERIFY(!w_->Captions().contains(name));
        QVERIFY(w_->WaitForRefresh());
        QVERIFY(sinceEnd.elapsed() >= 900);
        for (const QString& name : names) QVERIFY2(w_->Captions().contains(name), qPrintable(name));
    }

    void dropOfANonLocalEntryIsRefusedWhole() {
        const QString local = MakeFile("local.txt", 50);
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(local), QUrl("sftp://host/remote.txt")});
        const qsizetype texts = w_->CommandTexts();
        QVERIFY(DropOnList(w_->List(), data.get()));
        QTest::qWait(50);
        ExpectRefused(texts, "sftp://host/remote.txt");
        QVERIFY(!w_->Has("", "local.txt"));
    }

    void dropOfSomethingElseThanAFileListIsNotTaken() {
        QMimeData text;
        text.setText("/etc/hostname");
        QVERIFY(!DropOnList(w_->List(), &text));
    }

    void dropStopsAtTheFirstFailedTransfer() {
        // A file that cannot be read fails its transfer; the next one is not sent.
        const QString missing = files_.filePath("missing.txt");
        const QString after = MakeFile("after.txt", 40);
        std::unique_ptr<QMimeData> data(FileListData("urls", {missing, after}));
        QStringList captions;
        TProgressWatch watch(
            *w_->form, [&](TransferDialog* dialog) { captions.append(dialog->windowTitle()); });
        QVERIFY(DropOnList(w_->List(), data.get()));
        QVERIFY(QTest::qWaitFor([&] { return !w_->form->Busy() && watch.shown > 0; }, 60000));
        QTest::qWait(50);
        QCOMPARE(captions, QStringList{"Copying missing.txt"});
        QVERIFY(!w_->Has("", "after.txt"));
        QVERIFY(!w_->form->refreshTimer->isActive());
        QVERIFY(w_->form->waitPanel->isHidden());
    }

    void pasteSendsTheClipboardsFiles() {
        const QString path = MakeFile("pasted.prg", 1200);
        QGuiApplication::clipboard()->setMimeData(FileListData("gnome", {path}));
        emit w_->form->editMenu->aboutToShow();
        QVERIFY(w_->form->pasteAction->isEnabled());
        bool waitPanel = true;
        TProgressWatch watch(
            *w_->form, [&](TransferDialog*) { waitPanel = !w_->form->waitPanel->isHidden(); });
        w_->form->pasteAction->trigger();
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(watch.shown, 1);
        QVERIFY(!waitPanel);
        QCOMPARE(w_->Content("", "pasted.prg"), ReadAll(path));
        QVERIFY(w_->form->refreshTimer->isActive());
        QVERIFY(w_->WaitForRefresh());
        QVERIFY(w_->Captions().contains("pasted.prg"));
    }

    void pasteWithoutFileListSendsNothingButReadsTheListAgain() {
        QGuiApplication::clipboard()->setText("no files here");
        const qsizetype texts = w_->CommandTexts();
        TProgressWatch watch(*w_->form);
        w_->form->pasteAction->trigger();
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(watch.shown, 0);
        const QStringList sent = w_->CommandTextsSince(texts);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].trimmed(), QString("HOME"));
        QVERIFY(w_->form->refreshTimer->isActive());
        QVERIFY(w_->WaitForRefresh());
    }

    void pasteRefusesWhatIsNotAFileOnThisComputer_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("web") << "https://example.org/a.txt";
        QTest::newRow("trash") << "trash:///old.txt";
    }
    void pasteRefusesWhatIsNotAFileOnThisComputer() {
        QFETCH(QString, entry);
        auto* data = new QMimeData;
        data->setData("x-special/gnome-copied-files",
                      "copy\n" + QUrl::fromLocalFile(MakeFile("ok.txt", 20)).toEncoded() + "\n" +
                          entry.toUtf8());
        QGuiApplication::clipboard()->setMimeData(data);
        const qsizetype texts = w_->CommandTexts();
        w_->form->pasteAction->trigger();
        ExpectRefused(texts, entry);
    }

    void pasteRefusesANameTheCalculatorCannotTake() {
        QGuiApplication::clipboard()->setMimeData(
            FileListData("urls", {MakeFile("ok.txt", 20), MakeFile("caf\u00e9\u4e2d.txt", 20)}));
        const qsizetype texts = w_->CommandTexts();
        w_->form->pasteAction->trigger();
        QCOMPARE(errors_.texts.size(), 1);
        QVERIFY2(errors_.texts[0].contains("cannot take"), qPrintable(errors_.texts[0]));
        QCOMPARE(w_->CommandTexts(), texts);
        QVERIFY(!w_->form->refreshTimer->isActive());
    }

    void withoutConnectionDropAndPasteStopAtOnce() {
        w_->form->portList->setCurrentIndex(w_->form->portList->count() - 1);
        w_->form->onPortChosen();  // "disconnect"
        QVERIFY(!w_->form->Connected());
        errors_.clear();
        const QString path = MakeFile("late.txt", 20);
        QGuiApplication::clipboard()->setMimeData(FileListData("urls", {path}));
        TProgressWatch watch(*w_->form);
        ui::Guarded([&] { w_->form->pasteFiles(); });
        w_->form->targetFiles = {path};
        w_->form->foreignEntries.clear();
        ui::Guarded([&] { w_->form->putDroppedFiles(); });
        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(watch.shown, 0);
        QVERIFY(!w_->form->refreshTimer->isActive());
        QVERIFY(w_->form->waitPanel->isHidden());
    }
};

QTEST_MAIN(DropInTest)
#include "dropin_test.moc"
