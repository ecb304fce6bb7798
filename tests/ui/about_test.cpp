// The About box and both hidden ways to the viewer window; the Help menu's file.
#include "ui/About.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <memory>

#include "ui/ListView.h"
#include "mandel/MandelF.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Unit1.h"

// Receives what the Help menu hands to the desktop.
class TUrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class AboutTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TErrorRecorder errors_;
    std::unique_ptr<TForm8> viewer_;

    // Double-clicks the picture and tells whether the viewer window came up (it is closed
    // again at once).
    bool DoubleClickOpensViewer(TForm3& box) {
        TModalAnswer answer;
        QTest::mouseDClick(box.Image1, Qt::LeftButton);
        return answer.times == 1 && answer.seen == Form8;
    }

  private slots:
    void initTestCase() {
        viewer_ = std::make_unique<TForm8>();
        Form8 = viewer_.get();
    }
    void cleanupTestCase() {
        Form8 = nullptr;
        viewer_.reset();
    }

    void aboutBoxTexts() {
        TForm3 box;
        QCOMPARE(box.windowTitle(), QString("Corvane Kalix tethra kit"));
        QCOMPARE(box.Label2->text(), QString("XModem kit version:"));
        QCOMPARE(box.Label3->text(), QString("1.0.9"));
        QCOMPARE(box.Button1->text(), QString("Close"));
        QVERIFY(box.Label1->text().startsWith("Corvane Kalix Tethra Kit"));
        QCOMPARE(box.Image1->pixmap().size(), QSize(25, 54));
        QVERIFY(!box.EggArmed);
    }

    void doubleClickWithoutHDoesNothing() {
        TForm3 box;
        box.show();
        QVERIFY(!DoubleClickOpensViewer(box));
        QVERIFY(!box.EggArmed);
    }

    void hThenOtherKeysThenDoubleClickOpensViewerOnce_data() {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("H") << int(Qt::NoModifier);
        QTest::newRow("Shift+H") << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+H") << int(Qt::ControlModifier);
    }
    void hThenOtherKeysThenDoubleClickOpensViewerOnce() {
        QFETCH(int, modifiers);
        TForm3 box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Keys reach the box first, whichever control has the focus.
        QTest::keyClick(box.Button1, Qt::Key_H, Qt::KeyboardModifiers(modifiers));
        QVERIFY(box.EggArmed);
        QTest::keyClick(box.Button1, Qt::Key_X);
        QTest::keyClick(&box, Qt::Key_2);
        QVERIFY(box.EggArmed);
        QVERIFY(DoubleClickOpensViewer(box));
        QVERIFY(!box.EggArmed);
        QVERIFY(!DoubleClickOpensViewer(box));
    }

    void newAboutBoxForgetsAnEarlierH() {
        {
            TForm3 first;
            first.show();
            QTest::keyClick(&first, Qt::Key_H);
            QVERIFY(first.EggArmed);
        }
        TForm3 second;
        second.show();
        QVERIFY(!second.EggArmed);
        QVERIFY(!DoubleClickOpensViewer(second));
    }

    void aboutMenuShowsTheBoxModally() {
        TForm1::PortLister = [] { return std::string(); };
        TForm1 form;
        QString version;
        TModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<TForm3*>(modal);
            if (box) version = box->Label3->text();
        });
        form.About1->trigger();
        QCOMPARE(answer.times, 1);
        QCOMPARE(version, QString("1.0.9"));
    }

    void ctrlMInTheListOpensTheViewer() {
        TForm1::PortLister = [] { return std::string(); };
        TForm1 form;
        QWidget* list = form.ListView1->CurrentView();
        {
            TModalAnswer answer;
            QTest::keyClick(list, Qt::Key_M);
            QCOMPARE(answer.times, 0);
        }
        {
            TModalAnswer answer;
            QTest::keyClick(list, Qt::Key_M, Qt::ControlModifier);
            QCOMPARE(answer.times, 1);
            QCOMPARE(answer.seen, static_cast<QWidget*>(Form8));
        }
        {
            TModalAnswer answer;  // other modifiers may be held as well
            QTest::keyClick(list, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(answer.times, 1);
        }
    }

    void helpOpensTheHelpFileBesideTheProgram() {
        TForm1::PortLister = [] { return std::string(); };
        TForm1 form;
        TUrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        form.Healp1->trigger();
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls[0].toLocalFile(),
                 QCoreApplication::applicationDirPath() + "/Corvane Kalix Tethra Kit Help.html");
        // The build puts the document beside the program.
        QVERIFY(QFileInfo::exists(QString(TETHRAKIT_DIR) + "/Corvane Kalix Tethra Kit Help.html"));
    }
};

QTEST_MAIN(AboutTest)
#include "about_test.moc"
