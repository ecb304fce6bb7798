// The properties dialog: its captions, and the core's texts laid out one name a line.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/PropertiesDialog.h"

// Drives one PropertiesDialog through two fillings, first with SetProperties while it is hidden,
// then with ShowProperties, which fills it and runs it modally. Using the same dialog for both
// shows that the second call replaces the names of the first.
class PropertiesTest : public QObject {
    Q_OBJECT

  private slots:
    void dialogShowsOneNamePerLineAndReplacesEarlierShowing() {
        PropertiesDialog dialog;
        QCOMPARE(dialog.windowTitle(), QString("Properties"));
        QCOMPARE(dialog.namesCaption->text(), QString("File name(s)"));
        QCOMPARE(dialog.sizeCaption->text(), QString("Total File size"));
        QCOMPARE(dialog.timeCaption->text(), QString("Estimated download time"));
        QCOMPARE(dialog.closeButton->text(), QString("Close"));

        // The newline after the last name ends it and adds no empty fourth row.
        dialog.SetProperties("Hello\nNotes\nGAMES\n", "97KB", "6mn : 56s");
        QCOMPARE(dialog.nameList->count(), 3);
        QCOMPARE(dialog.nameList->item(2)->text(), QString("GAMES"));
        QCOMPARE(dialog.sizeLabel->text(), QString("97KB"));
        QCOMPARE(dialog.timeLabel->text(), QString("6mn : 56s"));

        // Must exist before ShowProperties, which returns only once the dialog has been closed.
        TModalAnswer closeWithButton([](QWidget* modal) {
            QTest::mouseClick(static_cast<PropertiesDialog*>(modal)->closeButton, Qt::LeftButton);
        });
        dialog.ShowProperties("Xv\n", "9B", "1mn : 0s");
        QCOMPARE(closeWithButton.times, 1);
        // Appending to the three earlier names would give 4.
        QCOMPARE(dialog.nameList->count(), 1);
        QCOMPARE(dialog.nameList->item(0)->text(), QString("Xv"));
        QCOMPARE(dialog.sizeLabel->text(), QString("9B"));
        QCOMPARE(dialog.timeLabel->text(), QString("1mn : 0s"));
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(PropertiesTest)
#include "properties_test.moc"
