// Folders do not travel as files: a copy or a drag that holds a calculator folder, and a drop or
// a paste that holds a PC folder, are refused with a clear message before anything is sent.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QUrl>

#include "tests/ui/TransferSupport.h"

class FoldersTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TPrivateTemp temp_;
    TErrorRecorder errors_;
    QTemporaryDir files_;
    std::unique_ptr<TConnectedWindow> w_;

    QAbstractItemView* View() const { return w_->List()->CurrentView(); }

  private slots:
    void initTestCase() {
        w_ = std::make_unique<TConnectedWindow>();
        QCOMPARE(errors_.texts, QStringList());
        QVERIFY(WriteFile(files_.filePath("plain.txt"), "a file beside the folder"));
        QVERIFY(QDir(files_.path()).mkpath("Pictures/2024"));
    }
    void cleanupTestCase() { w_.reset(); }
    void init() {
        errors_.clear();
        // Shortcuts reach the active window only.
        QApplication::setActiveWindow(w_->form.get());
        QVERIFY(QTest::qWaitForWindowActive(w_->form.get()));
    }

    void aCalculatorFolderIsNotCopiedOrDragged_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QStringList>("selected");
        // The object before the folder would have been fetched first.
        QTest::newRow("Ctrl+C, object and folder") << "copy" << QStringList{"Tiny", "GAMES"};
        QTest::newRow("Ctrl+C, folder alone") << "copy" << QStringList{"MATH"};
        QTest::newRow("drag, object and folder") << "drag" << QStringList{"Tiny", "GAMES"};
    }
    void aCalculatorFolderIsNotCopiedOrDragged() {
        QFETCH(QString, gesture);
        QFETCH(QStringList, selected);
        QGuiApplication::clipboard()->setText("left alone");
        w_->SelectOnly(selected);
        const qsizetype texts = w_->CommandTexts();
        TProgressWatch watch(*w_->form);
        if (gesture == "copy") {
            View()->setFocus();
            QTest::keyClick(View(), Qt::Key_C, Qt::ControlModifier);
        } else {
            const QPoint at = w_->ItemPoint(w_->Row(selected.front()));
            w_->Press(Qt::LeftButton, at);
            w_->Move(Qt::LeftButton, at + QPoint(0, 12));
            w_->Release(Qt::LeftButton, at + QPoint(0, 12));
        }

        const QString folder = selected.back();
        QCOMPARE(errors_.texts,
                 QStringList{QString("\u201C%1\u201D is a folder: only objects can be copied, "
                                     "not folders.")
                                 .arg(folder)});
        QCOMPARE(w_->CommandTexts(), texts);
        QCOMPARE(watch.shown, 0);
        QVERIFY(!QFile::exists(temp_.FetchFolder() + "Tiny"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("left alone"));
        QVERIFY(!w_->form->dragging);
        QVERIFY(!w_->form->Busy());
        QVERIFY(w_->form->waitPanel->isHidden());
    }

    void aPcFolderIsNotDroppedOrPasted_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("drop, file and folder") << "drop" << QStringList{"plain.txt", "Pictures"};
        QTest::newRow("Ctrl+V, folder alone") << "paste" << QStringList{"Pictures"};
        QTest::newRow("Ctrl+V, file and folder") << "paste" << QStringList{"plain.txt", "Pictures"};
    }
    void aPcFolderIsNotDroppedOrPasted() {
        QFETCH(QString, gesture);
        QFETCH(QStringList, entries);
        QList<QUrl> urls;
        for (const QString& entry : entries)
            urls.append(QUrl::fromLocalFile(files_.filePath(entry)));
        const qsizetype texts = w_->CommandTexts();
        const std::size_t objects = w_->calculator->List("").size();
        TProgressWatch watch(*w_->form);
        auto* data = new QMimeData;
        data->setUrls(urls);
        if (gesture == "drop") {
            std::unique_ptr<QMimeData> owned(data);
            QVERIFY(DropOnList(w_->List(), owned.get()));
            QVERIFY(QTest::qWaitFor([&] { return !errors_.texts.isEmpty(); }, 10000));
        } else {
            QGuiApplication::clipboard()->setMimeData(data);
            View()->setFocus();
            QTest::keyClick(View(), Qt::Key_V, Qt::ControlModifier);
        }

        QCOMPARE(errors_.texts,
                 QStringList{"\u201CPictures\u201D is a folder: only files can be copied to the "
                             "calculator, not folders."});
        QCOMPARE(w_->CommandTexts(), texts);
        QCOMPARE(watch.shown, 0);
        QCOMPARE(w_->calculator->List("").size(), objects);
        QVERIFY(!w_->Has("", "plain.txt"));
        QVERIFY(!w_->form->refreshTimer->isActive());
        QVERIFY(!w_->form->Busy());
        QVERIFY(w_->form->waitPanel->isHidden());
        QGuiApplication::clipboard()->clear();
    }
};

QTEST_MAIN(FoldersTest)
#include "folders_test.moc"
