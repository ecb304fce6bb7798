// The placement store over QSettings in a temporary folder.
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QSettings>
#include <QTest>
#include <memory>

#include "support/windowsPosSave.h"
#include "tests/ui/UiTestSupport.h"

namespace {

// A form with an important control inside a panel, and its store.
struct TForm {
    QDialog window;
    QFrame* panel;
    QFrame* control;
    TWindowPosSave* store;

    TForm() : panel(new QFrame(&window)), control(new QFrame(panel)) {
        window.setObjectName("Form1");
        panel->setObjectName("Panel1");
        control->setObjectName("TreeView1");
        window.setGeometry(70, 153, 428, 332);
        panel->setGeometry(0, 0, 300, 200);
        control->setGeometry(5, 6, 70, 80);
        store = new TWindowPosSave(&window);
        store->SetMainKey("Corvane\\Ferrow Tethra kit");
    }
};

QSettings Stored() {
    return QSettings("Corvane", "Ferrow Tethra kit");
}

}  // namespace

class PosSaveTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;

  private slots:
    void init() { Stored().clear(); }

    void firstStartChangesNothingAndFirstSaveWritesSevenStrings() {
        TForm form;
        const QRect before = form.window.geometry();
        const QFont font = form.window.font();
        form.store->LoadPlacement(true, true);
        QCOMPARE(form.window.geometry(), before);
        QCOMPARE(form.window.font(), font);
        QVERIFY(!form.window.isVisible());

        form.store->SavePlacement();
        QSettings stored = Stored();
        stored.beginGroup("Form1");
        QCOMPARE(stored.childKeys().size(), 7);
        QCOMPARE(stored.value("Left").toString(), QString::number(form.window.x()));
        QCOMPARE(stored.value("Top").toString(), QString::number(form.window.y()));
        QCOMPARE(stored.value("Width").toString(), QString("428"));
        QCOMPARE(stored.value("Height").toString(), QString("332"));
        QCOMPARE(stored.value("Visible").toString(), QString("0"));
        QCOMPARE(stored.value("Font").toString(), form.window.font().family());
        QVERIFY(stored.value("FontSize").toString().toInt() < 0);  // a height, not points
        // One INI file named after the organisation and the application.
        QVERIFY(QFile::exists(settings_.dir.path() + "/Corvane/Ferrow Tethra kit.conf"));
    }

    void storedValuesApplyAndABrokenOneKeepsItsProperty() {
        {
            QSettings stored = Stored();
            stored.beginGroup("Form1");
            stored.setValue("Left", "12");
            stored.setValue("Top", "34");
            stored.setValue("Width", "wide");
            stored.setValue("Height", "250");
            stored.setValue("FontSize", "-15");
        }
        TForm form;
        form.store->LoadPlacement(true, true);
        QCOMPARE(form.window.pos(), QPoint(12, 34));
        QCOMPARE(form.window.width(), 428);
        QCOMPARE(form.window.height(), 250);
        QCOMPARE(FontHeight(&form.window), -15);
    }

    void importantControlInsideAPanelIsStoredUnderItsName() {
        TForm form;
        form.store->SetImportantComponents({"treeview1"});  // names match in any case
        form.store->SavePlacement();
        QSettings stored = Stored();
        stored.beginGroup("Form1");
        QCOMPARE(stored.value("TreeView1Left").toString(), QString("5"));
        QCOMPARE(stored.value("TreeView1Top").toString(), QString("6"));
        QCOMPARE(stored.value("TreeView1Width").toString(), QString("70"));
        QCOMPARE(stored.value("TreeView1Height").toString(), QString("80"));
        QCOMPARE(stored.value("TreeView1Visible").toString(), QString("1"));
        QVERIFY(!stored.contains("Panel1Left"));

        stored.setValue("TreeView1Left", "40");
        stored.setValue("TreeView1Visible", "0");
        stored.sync();
        TForm other;
        other.store->SetImportantComponents({"TreeView1"});
        other.store->LoadPlacement(true, false);  // the controls only
        QCOMPARE(other.control->geometry(), QRect(40, 6, 70, 80));
        QVERIFY(other.control->isHidden());
        QCOMPARE(other.window.geometry(), QRect(70, 153, 428, 332));
    }

    void visibleIsSavedWhileShownAndLoadingItShowsTheForm() {
        {
            TForm form;
            form.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form.window));
            form.store->SavePlacement();
        }
        QCOMPARE(Stored().value("Form1/Visible").toString(), QString("1"));
        TForm form;
        form.store->LoadPlacement(false, true);
        QVERIFY(form.window.isVisible());
    }

    void ownerThatIsNoFormIsLeftAlone() {
        TForm form;
        auto* store = new TWindowPosSave(form.panel);
        store->SetMainKey("Corvane\\Ferrow Tethra kit");
        store->SavePlacement();
        store->LoadPlacement(true, true);
        QVERIFY(Stored().allKeys().isEmpty());
    }
};

QTEST_MAIN(PosSaveTest)
#include "possave_test.moc"
