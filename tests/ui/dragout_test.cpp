// Objects leaving the calculator: the list's drag rules, a drag that fetches its objects before
// it starts, and a copy that puts them on the clipboard in the desktop's formats.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include "tests/ui/TransferSupport.h"

namespace {

const QString kBadName = "bad/name";  // refused before anything goes on the line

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
        w_->List()->AddItem(kBadName, "10", 1);
        const int row = w_->List()->Count() - 1;
        const qsizetype texts = w_->CommandTexts();
        const QPoint press(60, 30);
        w_->form->dragOrigin = QPoint(500, 500);
        if (pressButton) w_->Press(Qt::MouseButton(pressButton), press);
        if (releaseFirst) w_->Release(Qt::MouseButton(pressButton), press);
        // The press itself may have changed the selection.
        w_->SelectOnly(selected ? QStringList{kBadName} : QStringList{});
        w_->Move(Qt::MouseButtons(held), to);
        if (!releaseFirst && pressButton == Qt::LeftButton && held) w_->Release(Qt::LeftButton, to);
        w_->List()->Model()->removeRow(row);

        QCOMPARE(errors_.texts.size(), starts ? 1 : 0);
        if (starts)
            QVERIFY2(errors_.texts[0].contains("path separator"), qPrintable(errors_.texts[0]));
        QCOMPARE(w_->CommandTexts(), texts);
        QVERIFY(!w_->form->dragging);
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
        const qsizetype drags = w_->List()->findChildren<QDrag*>().size();
        TProgressWatch watch(*w_->form, [&](TransferDialog* dialog) {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(dialog, &release);
        });
        const QPoint at = w_->ItemPoint(w_->Row("Tiny"));
        w_->Press(Qt::LeftButton, at);
        w_->SelectOnly(names);
        w_->Move(Qt::LeftButton, at + QPoint(0, 12));

        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(ReadAll(Fetched("Tiny")), w_->Content("", "Tiny"));  // fetched all the same
        QCOMPARE(w_->List()->findChildren<QDrag*>().size(), drags);   // but no drag started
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

        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(fetches, 2);
        QVERIFY(!ownDropTaken);
        for (const QString& name : names)
            QCOMPARE(ReadAll(Fetched(name)), w_->Content("", name.toStdString()));
        QCOMPARE(w_->form->sourceFiles.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(w_->form->sourceFiles[i].path, Fetched(names[i]));
            QCOMPARE(w_->form->sourceFiles[i].size, w_->List()->SubItem(w_->Row(names[i])).toInt());
        }
        // The drag offered the fetched files in every form a file manager reads, for a copy.
        QDrag* drag = w_->List()->findChild<QDrag*>();
        QVERIFY(drag);
        QCOMPARE(drag->supportedActions(), Qt::CopyAction);
        const QMimeData* data = drag->mimeData();
        QCOMPARE(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(Fetched("Notes")),
                                            QUrl::fromLocalFile(Fetched("Xv"))}));
        QCOMPARE(data->data("x-special/gnome-copied-files"),
                 GnomeList({Fetched("Notes"), Fetched("Xv")}));
        QCOMPARE(data->data("application/x-kde-cutselection"), QByteArray("0"));

        // Only the directory was made current; nothing changed, so nothing is read again.
        QCOMPARE(w_->CommandTextsSince(texts).size(), 1);
        QCOMPARE(w_->CommandTextsSince(texts)[0].trimmed(), QString("HOME"));
        QVERIFY(!w_->form->refreshTimer->isActive());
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
        w_->form->copyAction->trigger();

        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(panelShown);
        QVERIFY(w_->form->waitPanel->isHidden());
        QVERIFY(!w_->form->refreshTimer->isActive());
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

    void copyStopsAtTheFirstFailedTransferAndLeavesTheClipboard() {
        // "Gone" is listed but no longer on the calculator, which cancels its transfer; "Later"
        // could be fetched, but comes after it.
        const std::string later = "Later notes: " + std::string(300, 'x');
        w_->calculator->Put("", sim::Entry{"Later", false, sim::kStringType, later, {}});
        w_->List()->AddItem("Gone", "20", 1);
        w_->List()->AddItem("Later", QString::number(later.size() - 9), 1);
        const QStringList names = {"Tiny", "Gone", "Later"};
        for (const QString& name : names) QFile::remove(Fetched(name));
        QGuiApplication::clipboard()->setText("left alone");
        w_->SelectOnly(names);
        QStringList captions;
        TProgressWatch watch(
            *w_->form, [&](TransferDialog* dialog) { captions.append(dialog->windowTitle()); });
        w_->form->copyAction->trigger();
        w_->List()->Model()->removeRows(w_->List()->Count() - 2, 2);

        QCOMPARE(errors_.texts, QStringList());
        QCOMPARE(captions, (QStringList{"Copying Tiny", "Copying Gone"}));
        QCOMPARE(ReadAll(Fetched("Tiny")), w_->Content("", "Tiny"));
        QVERIFY(!QFile::exists(Fetched("Gone")));
        QVERIFY(!QFile::exists(Fetched("Later")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("left alone"));
        QVERIFY(
            !QGuiApplication::clipboard()->mimeData()->hasFormat("x-special/gnome-copied-files"));
        QVERIFY(w_->form->waitPanel->isHidden());
        QVERIFY(!w_->form->Busy());
    }

    void copyWithoutConnectionReportsTheServersError() {
        w_->form->portList->setCurrentIndex(w_->form->portList->count() - 1);
        w_->form->onPortChosen();  // "disconnect"
        QVERIFY(!w_->form->Connected());
        errors_.clear();
        const qsizetype texts = w_->CommandTexts();
        w_->SelectOnly({"Notes"});
        ui::Guarded([&] { w_->form->copySelected(); });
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
