// The properties dialog's texts and its arithmetic.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/PropertiesDialog.h"

class PropertiesTest : public QObject {
    Q_OBJECT

  private slots:
    void workedExamples_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("time");
        QTest::newRow("100000 at 2400") << 100000 << 2400 << 416 << "97KB"
                                        << "6mn : 56s";
        QTest::newRow("5000 at 9600") << 5000 << 9600 << 5 << "4KB"
                                      << "1mn : 0s";
        QTest::newRow("1024 at 9600") << 1024 << 9600 << 1 << "1024B"
                                      << "1mn : 0s";
        QTest::newRow("1025 at 9600") << 1025 << 9600 << 1 << "1KB"
                                      << "1mn : 0s";
        QTest::newRow("2047 at 1200") << 2047 << 1200 << 17 << "1KB"
                                      << "1mn : 0s";
        QTest::newRow("0 at 4800") << 0 << 4800 << 0 << "0B"
                                   << "1mn : 0s";
        QTest::newRow("61 s") << 29280 << 4800 << 61 << "28KB"
                              << "1mn : 1s";
        QTest::newRow("an hour has no hour part") << 3456000 << 9600 << 3600 << "3375KB"
                                                  << "60mn : 0s";
    }
    void workedExamples() {
        QFETCH(int, total);
        QFETCH(int, speed);
        QFETCH(int, seconds);
        QFETCH(QString, size);
        QFETCH(QString, time);
        QCOMPARE(EstimatedSeconds(total, speed), seconds);
        QCOMPARE(SizeText(total), size);
        QCOMPARE(TimeText(seconds), time);
    }

    void dialogShowsOneNamePerLineAndReplacesEarlierShowing() {
        PropertiesDialog dialog;
        QCOMPARE(dialog.windowTitle(), QString("Properties"));
        QCOMPARE(dialog.namesCaption->text(), QString("File name(s)"));
        QCOMPARE(dialog.sizeCaption->text(), QString("Total File size"));
        QCOMPARE(dialog.timeCaption->text(), QString("Estimated download time"));
        QCOMPARE(dialog.closeButton->text(), QString("Close"));

        dialog.SetProperties("Hello\nNotes\nGAMES\n", 100000, 416);
        QCOMPARE(dialog.nameList->count(), 3);
        QCOMPARE(dialog.nameList->item(2)->text(), QString("GAMES"));
        QCOMPARE(dialog.sizeLabel->text(), QString("97KB"));
        QCOMPARE(dialog.timeLabel->text(), QString("6mn : 56s"));

        TModalAnswer closeWithButton([](QWidget* modal) {
            QTest::mouseClick(static_cast<PropertiesDialog*>(modal)->closeButton, Qt::LeftButton);
        });
        dialog.ShowProperties("Xv\n", 9, 0);
        QCOMPARE(closeWithButton.times, 1);
        QCOMPARE(dialog.nameList->count(), 1);
        QCOMPARE(dialog.nameList->item(0)->text(), QString("Xv"));
        QCOMPARE(dialog.sizeLabel->text(), QString("9B"));
        QCOMPARE(dialog.timeLabel->text(), QString("1mn : 0s"));
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(PropertiesTest)
#include "properties_test.moc"
