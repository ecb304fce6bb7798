// The placement store over QSettings in a temporary folder.
#include <sys/stat.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "support/windowsPosSave.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/CopySettings.h"

namespace {

// A form with an important control inside a panel, and its store.
struct TForm {
    // Declared before panel and control because their initialisers use it as parent, directly or
    // through the panel; it deletes both as its children, so the raw pointers need no delete.
    QDialog window;
    QFrame* panel;
    QFrame* control;
    TWindowPosSave* store;

    // The tests compare against these exact numbers, 428 by 332 for the window and 5, 6, 70, 80
    // for the control. The window is not shown here, so a save straight after construction finds
    // it invisible.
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

// QSettings cannot be copied; returning the temporary directly builds it in the caller's variable.
// Each call opens the same organisation and application that TForm passes as its main key.
QSettings Stored() {
    return QSettings("Corvane", "Ferrow Tethra kit");
}

}  // namespace

// The tests work from both ends: they save through TForm's store and read the keys with Stored(),
// or write keys with Stored() and look at the form after a load.
class PosSaveTest : public QObject {
    Q_OBJECT
    TTemporarySettings settings_;

  private slots:
    // Runs before every test and every data row, so no key from an earlier save reaches the next
    // load.
    void init() { Stored().clear(); }

    void firstStartChangesNothingAndFirstSaveWritesSevenStrings() {
        TForm form;
        const QRect before = form.window.geometry();
        const QFont font = form.window.font();
        // The first flag asks for the important controls, the second for the form itself. Nothing
        // is stored yet, so even with both set every property must stay as it was.
        form.store->LoadPlacement(true, true);
        QCOMPARE(form.window.geometry(), before);
        QCOMPARE(form.window.font(), font);
        QVERIFY(!form.window.isVisible());

        form.store->SavePlacement();
        QSettings stored = Stored();
        stored.beginGroup("Form1");
        // Left, Top, Width, Height, Visible, Font and FontSize; no important controls are named
        // here, and each of those would add keys of its own.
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

    // Each value is judged alone: "wide" is no number, so the width stays 428, while the height
    // stored after it still becomes 250.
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

    // The key is the control's object name followed by the property, with no trace of the panel,
    // and the position is relative to the panel: TreeView1Left is 5.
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
        // Stored as 1 although the window was never shown, so this is not isVisible(), which is
        // false for a child of a hidden window.
        QCOMPARE(stored.value("TreeView1Visible").toString(), QString("1"));
        QVERIFY(!stored.contains("Panel1Left"));

        stored.setValue("TreeView1Left", "40");
        stored.setValue("TreeView1Visible", "0");
        // Puts both edits in the file while this settings object is still open, ahead of the
        // second form's load.
        stored.sync();
        TForm other;
        other.store->SetImportantComponents({"TreeView1"});
        other.store->LoadPlacement(true, false);  // the controls only
        // Only Left was edited, to 40; the other three numbers are those the first form saved.
        QCOMPARE(other.control->geometry(), QRect(40, 6, 70, 80));
        QVERIFY(other.control->isHidden());
        QCOMPARE(other.window.geometry(), QRect(70, 153, 428, 332));
    }

    void visibleIsSavedWhileShownAndLoadingItShowsTheForm() {
        {
            // This form is gone before the second is built, so the second can only become visible
            // through the stored value.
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

    // Values no screen could show are brought to what the screens hold and a readable font.
    void outlandishValuesAreClampedToTheScreensAndAFontRange_data() {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("fontSize");
        QTest::addColumn<int>("fontPixels");
        QTest::newRow("huge") << "99999999"
                              << "99999999"
                              << "100000" << 72;
        // The limit applies to the size without its sign: 100000 and -100000 both end at 72
        // pixels.
        QTest::newRow("huge negative font") << "300"
                                            << "200"
                                            << "-100000" << 72;
        // The lower ends: a width of -5 and a height of 0 must rise to at least 160 and 120, and a
        // font of 1 pixel to 6.
        QTest::newRow("nothing at all") << "-5"
                                        << "0"
                                        << "-1" << 6;
    }
    void outlandishValuesAreClampedToTheScreensAndAFontRange() {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, fontSize);
        QFETCH(int, fontPixels);
        {
            QSettings stored = Stored();
            stored.beginGroup("Form1");
            // Still fits a 32-bit int, so it is a readable number that has to be clamped, unlike a
            // text that is skipped.
            stored.setValue("Left", "-2000000000");
            stored.setValue("Width", width);
            stored.setValue("Height", height);
            stored.setValue("FontSize", fontSize);
        }
        TForm form;
        form.store->LoadPlacement(true, true);
        // The bounding rectangle of all screens, since a window may stand on any of them; uniting
        // with the empty start value gives the first screen unchanged.
        QRect screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens |= screen->availableGeometry();
        // The minimum wins on a screen narrower than 160, hence the std::max, which keeps the
        // range from turning empty.
        QVERIFY(form.window.width() >= 160 &&
                form.window.width() <= std::max(160, screens.width()));
        QVERIFY(form.window.height() >= 120 &&
                form.window.height() <= std::max(120, screens.height()));
        // The window may lie beyond the left edge by no more than its own width.
        QVERIFY(form.window.x() >= screens.left() - form.window.width());
        QCOMPARE(std::abs(FontHeight(&form.window)), fontPixels);
    }

    // A settings file that is a FIFO (which would block every read), or far larger than any
    // placement, is not read: the form keeps its place, and a save says it could not store.
    void aSettingsFileThatIsNoPlacementIsLeftUnread() {
        const QString path = settings_.dir.path() + "/Corvane/Ferrow Tethra kit.conf";
        QDir().mkpath(settings_.dir.path() + "/Corvane");
        for (const bool fifo : {true, false}) {
            // mkfifo fails on an existing path, so whatever the previous round or test left goes
            // first.
            QFile::remove(path);
            if (fifo) {
                QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
            } else {
                QFile big(path);
                QVERIFY(big.open(QIODevice::WriteOnly));
                // A valid placement opens the file, so a load that read it despite its size would
                // move the form to 12 and fail the comparison below.
                big.write("[Form1]\nLeft=12\n");
                big.write(QByteArray(128 * 1024, '#'));
            }
            TForm form;
            const QRect before = form.window.geometry();
            form.store->LoadPlacement(true, true);
            QCOMPARE(form.window.geometry(), before);
            bool refused = false;
            // The refusal arrives as an exception; a save that returned normally would leave the
            // flag false and fail the test.
            try {
                form.store->SavePlacement();
            } catch (const std::runtime_error&) {
                refused = true;
            }
            QVERIFY(refused);
            // The copy settings beside the placement are read from the same file, and left
            // alone the same way (a read of the FIFO would never return).
            ui::StoreVerifyAfterCopy(true);
            // True was stored just above, so false shows that neither the write nor the read
            // touched the file; the home folder and the empty port list below are likewise what
            // comes back when nothing is read.
            QVERIFY(!ui::LoadVerifyAfterCopy());
            QCOMPARE(ui::LoadLastPcFolder(), QDir::homePath());
            ui::StoreClassSetPorts({"/dev/ttyUSB0"});
            QVERIFY(ui::LoadClassSetPorts().empty());
            // The FIFO must still be a FIFO and the big file a regular one, so no store has put a
            // new file in its place.
            QCOMPARE(QFileInfo(path).isFile(), !fifo);
        }
        // The next test's init() opens these settings again and must not meet the leftover file.
        QFile::remove(path);
    }

    // The owner is a frame inside the form, not a window. Both calls must return without throwing,
    // and allKeys() covers every group, so not even a key under another name may appear.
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
