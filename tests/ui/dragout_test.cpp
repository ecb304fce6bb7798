// Objects leaving the calculator: the list's drag rules, a drag that fetches its objects before
// it starts, and a copy that puts them on the clipboard in the desktop's formats.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include "tests/ui/TransferSupport.h"

namespace {

QByteArray GnomeList(const QStringList& paths) {
    QByteArray text = "copy";
    for (const QString& path : paths) text += "\n" + QUrl::fromLocalFile(path).toEncoded();
    return text;
}

}  // namespace

class DragOutTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TPrivateTemp temp_;
    TNoFolderMount noMount_;  // Copy fetches at once here
    TErrorRecorder errors_;
    std::unique_ptr<TConnectedWindow> w_;

    QString Fetched(const QString& name) const { return temp_.FetchFolder() + name; }

  private slots:
    void initTestCase() {
        w_ = std::make_unique<TConnectedWindow>();
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(w_->List()->Count() > 3);
    }
    void cleanupTestCase() { w_.reset(); }
    void init() { errors_.clear(); }

    // A drag that gets as far as building its file list trips over the refused name at once,
    // so each case shows whether the drag would have started without using the line.
    void dragStartsPastTenPixelsFromThePressPoint_data() {
        QTest::addColumn<int>("pressButton");  // 0: no press before the move
        QTest::addColumn<bool>("releaseFirst");
        QTest::addColumn<int>("held");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("starts");
        const QPoint press(60, 30);
        const int left = Qt::LeftButton, right = Qt::RightButton, middle = Qt::MiddleButton;
        QTest::newRow("left 9 px both ways")
            << left << false << left << press + QPoint(9, 9) << true << false;
        QTest::newRow("left 10 px across")
            << left << false << left << press + QPoint(10, 0) << true << true;
        QTest::newRow("left 10 px up")
            << left << false << left << press + QPoint(0, -10) << true << true;
        QTest::newRow("left -9 px both ways")
            << left << false << left << press - QPoint(9, 9) << true << false;
        QTest::newRow("left without selection")
            << left << false << left << press + QPoint(30, 0) << false << false;
        QTest::newRow("no button held")
            << left << false << 0 << press + QPoint(30, 0) << true << false;
        QTest::newRow("middle button held")
            << middle << false << middle << press + QPoint(30, 0) << true << false;
        // A release forgets the press point: (-1, -1) again.
        QTest::newRow("after release near origin")
            << left << true << left << QPoint(8, 8) << true << false;
        QTest::newRow("after release 10 px from origin")
            << left << true << left << QPoint(9, 0) << true << true;
        // The right button sets the press point to (-1, -1) too.
        QTest::newRow("right near the press")
            << right << false << right << press + QPoint(1, 1) << true << true;
        QTest::newRow("right near origin")
            << right << false << right << QPoint(8, 3) << true << false;
        QTest::newRow("left held after right press")
            << right << false << left << QPoint(3, 9) << true << true;
    }
    void dragStartsPastTenPixelsFromThePressPoint() {
        QFETCH(int, pressButton);
        QFETCH(bool, releaseFirst);
        QFETCH(int, held);
        QFETCH(QPoint, to);
        QFETCH(bool, selected);
        QFETCH(bool, starts);
        const std::uint64_t bytes = w_->Bytes();
        const QPoint press(60, 30);
        w_->form->dragOrigin = QPoint(500, 500);
        if (pressButton) w_->Press(Qt::MouseButton(pressButton), press);
        if (releaseFirst) w_->Release(Qt::MouseButton(pressButton), press);
        // The press itself may have changed the selection.
        w_->SelectOnly(selected ? QStringList{"Tiny"} : QStringList{});
        w_->Move(Qt::MouseButtons(held), to);
        // A drag that starts fetches its objects first, on the line.
        const bool started = w_->form->dragging;
        if (!releaseFirst && pressButton == Qt::LeftButton && held) w_->Release(Qt::LeftButton, to);
        QVERIFY(QTest::qWaitFor([&] { return !w_->form->dragging && !w_->form->Busy(); }, 30000));

        QCOMPARE(started, starts);
        QCOMPARE(errors_.texts, QStringList());
        if (!starts) QCOMPARE(w_->Bytes(), bytes);
        QVERIFY(w_->List()->acceptDrops());
    }

    void pressAndReleasePointsFollowTheButtons() {
        w_->Press(Qt::LeftButton, QPoint(40, 12));
        QCOMPARE(w_->form->dragOrigin, QPoint(40, 12));
        w_->Release(Qt::RightButton, QPoint(41, 12));
        QCOMPARE(w_->form->dragOrigin, QPoint(40, 12));
        w_->Release(Qt::LeftButton, QPoint(41, 12));
        QCOMPARE(w_->form->dragOrigin, QPoint(-1, -1));
        w_->Press(Qt::LeftButton, QPoint(40, 12));
        w_->Press(Qt::RightButton, QPoint(40, 12));
        QCOMPARE(w_->form->dragOrigin, QPoint(-1, -1));
        w_->Release(Qt::RightButton, QPoint(40, 12));
        w_->Release(Qt::LeftButton, QPoint(40, 12));
    }

    void buttonLetGoDuringTheFetchStartsNoDrag() {
        const QStringList names = {"Tiny"};
        QFile::remove(Fetched("Tiny"));
        w_->SelectOnly(names);
        QSignalSpy drags(w_->form.get(), &MainWindow::DragEnded);
        TProgressWatch watch(*w_->form, [&](TransferDialog* dialog) {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(dialog, &release);
        });
        const QPoint at = w_->ItemPoint(w_->Row("Tiny"));
        w_->Press(Qt::LeftButton, at);
        w_->SelectOnly(names);
        w_->Move(Qt::LeftButton, at + QPoint(0, 12));
        QVERIFY(w_->form->dragging);
        QVERIFY(QTest::qWaitFor([&] { return !w_->form->dragging; }, 30000));

        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(watch.shown, 1);
        QCOMPARE(ReadAll(Fetched("Tiny")), w_->Content("", "Tiny"));  // fetched all the same
        QCOMPARE(drags.size(), 0);                                    // but no drag started
        QVERIFY(!w_->form->dragging);
        QVERIFY(w_->List()->acceptDrops());
        w_->Release(Qt::LeftButton, at);
    }

    void dragFetchesItsObjectsBeforeItStartsAndRefusesItsOwnDrop() {
        const QStringList names = {"Notes", "Xv"};
        for (const QString& name : names) QFile::remove(Fetched(name));
        w_->SelectOnly(names);
        const qsizetype texts = w_->CommandTexts();

        int fetches = 0;
        bool ownDropTaken = true;
        // What the drag offered, looked at before Qt frees it.
        Qt::DropActions offered;
        QList<QUrl> urls;
        QByteArray gnome, kde;
        int dragsEnded = 0;
        QObject look;  // the connection ends with the test
        connect(w_->form.get(), &MainWindow::DragEnded, &look, [&](QDrag* drag) {
            ++dragsEnded;
            offered = drag->supportedActions();
            urls = drag->mimeData()->urls();
            gnome = drag->mimeData()->data("x-special/gnome-copied-files");
            kde = drag->mimeData()->data("application/x-kde-cutselection");
        });
        TProgressWatch watch(*w_->form, [&](TransferDialog*) {
            ++fetches;
            QVERIFY(w_->form->dragging);
            QVERIFY(!w_->List()->acceptDrops());
            QMimeData own;
            own.setUrls({QUrl::fromLocalFile(Fetched("Notes"))});
            ownDropTaken = ownDropTaken && DropOnList(w_->List(), &own);
        });
        const QPoint at = w_->ItemPoint(w_->Row("Notes"));
        w_->Press(Qt::LeftButton, at);
        w_->SelectOnly(names);
        w_->Move(Qt::LeftButton, at + QPoint(0, 12));
        // The fetch runs while the window goes on; the drag starts once it has ended.
        QVERIFY(w_->form->dragging);
        QVERIFY(QTest::qWaitFor([&] { return !w_->form->dragging; }, 30000));

        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(fetches, 2);
        QVERIFY(!ownDropTaken);
        for (const QString& name : names)
            QCOMPARE(ReadAll(Fetched(name)), w_->Content("", name.toStdString()));
        QCOMPARE(w_->form->sourceFiles.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(w_->form->sourceFiles[i].path, Fetched(names[i]));
            QCOMPARE(w_->form->sourceFiles[i].size, w_->List()->EntryAt(w_->Row(names[i])).size);
        }
        // The drag offered the fetched files in every form a file manager reads, for a copy.
        QCOMPARE(dragsEnded, 1);
        QCOMPARE(offered, Qt::CopyAction);
        QCOMPARE(urls, (QList<QUrl>{QUrl::fromLocalFile(Fetched("Notes")),
                                    QUrl::fromLocalFile(Fetched("Xv"))}));
        QCOMPARE(gnome, GnomeList({Fetched("Notes"), Fetched("Xv")}));
        QCOMPARE(kde, QByteArray("0"));

        // The calculator is in the folder already: no command text at all.
        QCOMPARE(w_->CommandTextsSince(texts), QStringList());
        QVERIFY(!w_->form->Busy());
        QVERIFY(!w_->form->dragging);
        QVERIFY(w_->List()->acceptDrops());
        QVERIFY(w_->form->waitPanel->isHidden());
        // The tree takes no drops at all.
        QVERIFY(!w_->form->directoryTree->acceptDrops());
        QVERIFY(!w_->form->directoryTree->viewport()->acceptDrops());
        w_->Release(Qt::LeftButton, at);
        QTest::qWait(0);
    }

    void copyPutsTheFetchedFilesOnTheClipboard() {
        const QStringList names = {"Hello", "FastLib"};  // list order, whatever the selection's
        for (const QString& name : names) QFile::remove(Fetched(name));
        w_->SelectOnly(names);
        bool panelShown = false;
        TProgressWatch watch(
            *w_->form, [&](TransferDialog*) { panelShown = !w_->form->waitPanel->isHidden(); });
        const qsizetype listings = w_->Listings();
        w_->form->copyAction->trigger();
        QVERIFY(w_->WaitForIdle());

        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(panelShown);
        QVERIFY(w_->form->waitPanel->isHidden());
        // Nothing changed, so nothing is read again.
        QCOMPARE(w_->Listings(), listings);
        QCOMPARE(w_->form->StatusText(0), QString("Ready"));
        QStringList paths;
        for (const QString& name : names) {
            paths.append(Fetched(name));
            QCOMPARE(ReadAll(Fetched(name)), w_->Content("", name.toStdString()));
        }
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->data("x-special/gnome-copied-files"), GnomeList(paths));
        QCOMPARE(data->data("application/x-kde-cutselection"), QByteArray("0"));
        QCOMPARE(data->urls(),
                 (QList<QUrl>{QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])}));
        // What the window itself would paste back.
        QCOMPARE(ui::ClipboardFileList(), paths);
    }

    void copyOfAnObjectDeletedOnTheCalculatorMeanwhileFailsAndLeavesTheClipboard() {
        // "Gone" is listed, then deleted on the calculator's own keys: the window still shows
        // it, and asking for it fails at the calculator.
        const sim::Entry tiny{"Tiny", false, sim::kStringType, "tiny one", {}};
        const sim::Entry gone{"Gone", false, sim::kStringType, "gone soon", {}};
        w_->calculator->Put("", sim::Entry{"Keys", true, sim::kDirectoryType, {}, {gone, tiny}});
        w_->form->refreshAction->trigger();
        QVERIFY(w_->WaitForIdle());
        w_->form->Core().ShowFolder({"Keys"});
        QVERIFY(QTest::qWaitFor([&] { return w_->Row("Gone") >= 0; }, 30000));
        QVERIFY(w_->WaitForIdle());
        w_->calculator->Put("", sim::Entry{"Keys", true, sim::kDirectoryType, {}, {tiny}});
        const QStringList names = {"Gone", "Tiny"};
        for (const QString& name : names) QFile::remove(Fetched(name));
        QGuiApplication::clipboard()->setText("left alone");
        w_->SelectOnly(names);
        w_->form->copyAction->trigger();
        QVERIFY(w_->WaitForIdle(60000));

        QCOMPARE(errors_.texts.size(), 1);
        QVERIFY2(errors_.texts[0].contains("Gone"), qPrintable(errors_.texts[0]));
        // Nothing is left of what did not arrive whole, and the copy stops there.
        for (const QString& name : names) QVERIFY(!QFile::exists(Fetched(name)));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("left alone"));
        QVERIFY(w_->form->waitPanel->isHidden());
        QVERIFY(w_->form->Connected());
        w_->form->Core().ShowFolder({});
        QVERIFY(QTest::qWaitFor([&] { return w_->Row("Keys") >= 0; }, 30000));
        QVERIFY(w_->WaitForIdle());
    }

    void copyStopsAtTheFirstFailedTransferAndLeavesTheClipboard() {
        // The calculator cancels the transfer of "Later"; "Tiny" comes after it in the list.
        const std::string later = "Later notes: " + std::string(300, 'x');
        w_->calculator->Put("", sim::Entry{"Later", false, sim::kStringType, later, {}});
        w_->calculator->Put("", sim::Entry{"First", false, sim::kStringType, "the first one", {}});
        w_->form->refreshAction->trigger();
        QVERIFY(w_->WaitForIdle());
        const QStringList names = {"First", "Later", "Tiny"};
        // In list order, whatever the order of the selection.
        QVERIFY(w_->Row("First") < w_->Row("Later") && w_->Row("Later") < w_->Row("Tiny"));
        for (const QString& name : names) QFile::remove(Fetched(name));
        QGuiApplication::clipboard()->setText("left alone");
        w_->SelectOnly(names);
        w_->calculator->InjectFault(sim::Fault::Cancel, 1, 1);  // First's one block goes right
        QStringList captions;
        TProgressWatch watch(
            *w_->form, [&](TransferDialog* dialog) { captions.append(dialog->windowTitle()); });
        w_->form->copyAction->trigger();
        QVERIFY(w_->WaitForIdle(60000));

        QCOMPARE(captions, (QStringList{"Copying First", "Copying Later"}));
        // A failure says so; only a cancel of the user's passes without a word.
        QCOMPARE(errors_.texts.size(), 1);
        QVERIFY2(errors_.texts[0].contains("Copying Later from the calculator failed"),
                 qPrintable(errors_.texts[0]));
        QCOMPARE(ReadAll(Fetched("First")), w_->Content("", "First"));
        QVERIFY(!QFile::exists(Fetched("Tiny")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("left alone"));
        QVERIFY(
            !QGuiApplication::clipboard()->mimeData()->hasFormat("x-special/gnome-copied-files"));
        QVERIFY(w_->form->waitPanel->isHidden());
        QVERIFY(!w_->form->transferDialog->isVisible());
        QVERIFY(w_->form->Connected());
    }

    void copyWithoutConnectionReportsTheServersError() {
        w_->form->portList->setCurrentIndex(w_->form->portList->count() - 1);
        w_->form->onPortChosen();  // "disconnect"
        QVERIFY(w_->WaitForIdle());
        QVERIFY(!w_->form->Connected());
        errors_.clear();
        const qsizetype texts = w_->CommandTexts();
        w_->SelectOnly({"Notes"});
        ui::Guarded([&] { w_->form->copySelected(); });
        QVERIFY(w_->WaitForIdle());
        QCOMPARE(errors_.texts,
                 QStringList{"Error (No device connected. Check you are in Xmodem server "
                             "(RShift RightArrow))"});
        QCOMPARE(w_->CommandTexts(), texts);
        QVERIFY(w_->form->waitPanel->isHidden());
        QVERIFY(!w_->form->Busy());
    }
};

QTEST_MAIN(DragOutTest)
#include "dragout_test.moc"
