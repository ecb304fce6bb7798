// Where the window opens: centred at a size that fits on a first start, and back on a screen
// when its stored place lies off every screen (a monitor removed, another scale factor).
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "tests/ui/UiTestSupport.h"
#include "ui/MainWindow.h"

namespace {

// Checks the place a new MainWindow takes on the primary screen, with and without stored geometry.
// Each run starts from cleared settings; a test then either builds the window at once or first
// writes a Form1 position and size, and compares the resulting frame with the rectangle returned
// here, which is the primary screen less the space that panels and docks reserve.
QRect Available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

}  // namespace

class PlacementTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;
    TErrorRecorder errors_;

  private slots:
    void init() {
        // An empty port list keeps the result independent of the serial ports of the machine
        // running the test.
        MainWindow::PortLister = [] { return kalix::session::PortList(); };
        QSettings("Corvane", "Ferrow Tethra kit").clear();
    }

    void firstStartIsCentredAtASizeThatFits() {
        MainWindow form;
        const QRect frame = form.frameGeometry();
        QVERIFY2(Available().contains(frame), qPrintable(QString("%1,%2 %3x%4")
                                                             .arg(frame.x())
                                                             .arg(frame.y())
                                                             .arg(frame.width())
                                                             .arg(frame.height())));
        // QRect::center() rounds to whole pixels, so two rectangles of different parity can differ
        // slightly; a total of 2 allows one pixel on each axis.
        const QPoint offset = frame.center() - Available().center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
        // Its contents fit: nothing is squeezed below what the widgets need.
        QCOMPARE(form.size().expandedTo(form.minimumSizeHint()), form.size());
        QVERIFY(form.width() > form.directoryTree->width());
    }

    void storedPlaceOffEveryScreenComesBack_data() {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("far right, a monitor removed") << QPoint(5000, 100) << false;
        QTest::newRow("far up and left") << QPoint(-3000, -2000) << false;
        QTest::newRow("below the screen") << QPoint(40, 4000) << false;
        QTest::newRow("on the screen") << QPoint(30, 20) << true;
        // At the 600 by 400 stored below, this window reaches x 1100 and y 700; running over the
        // edge is no reason to move it.
        QTest::newRow("partly off, its top left corner seen") << QPoint(500, 300) << true;
    }
    void storedPlaceOffEveryScreenComesBack() {
        QFETCH(QPoint, stored);
        QFETCH(bool, kept);
        {
            // The block ends before the window is built, so the settings object has written its
            // values by then.
            QSettings settings("Corvane", "Ferrow Tethra kit");
            settings.setValue("Form1/Left", QString::number(stored.x()));
            settings.setValue("Form1/Top", QString::number(stored.y()));
            settings.setValue("Form1/Width", "600");
            settings.setValue("Form1/Height", "400");
        }
        MainWindow form;
        // The stored size holds for every row, since only the position may be corrected.
        QCOMPARE(form.size(), QSize(600, 400));
        if (kept) {
            QCOMPARE(form.pos(), stored);
        } else {
            QVERIFY(form.pos() != stored);
            QVERIFY(Available().contains(form.frameGeometry()));
        }
    }
};

QTEST_MAIN(PlacementTest)
#include "placement_test.moc"
