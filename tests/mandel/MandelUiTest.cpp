// The Mandelbrot control, its panel and the "Easter Egg" window, on real widgets.
#include <sys/resource.h>
#include <unistd.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "mandel/DIBPainter.h"
#include "mandel/MandelbrotPanel.h"
#include "mandel/MandelbrotView.h"
#include "mandel/ThreadPriority.h"
#include "mandel/ViewerWindow.h"

namespace {

// Surface rows count from the bottom, widget rows from the top, so in a picture 200 high surface
// row 0 is widget row 199. The index is row times width plus column, which holds only for a column
// below the width.
int Pixel(const MandelbrotView& m, int column, int surfaceRow) {
    const auto& s = m.GetSurface();
    return s.GetBits()[surfaceRow * s.GetWidth() + column];
}

// Answers the next message box with OK, keeping its title, text and buttons.
struct TMessageBoxReader {
    QString title, text;
    QList<QAbstractButton*> buttons;
    // Call this before the action that opens the box: a modal box blocks its caller, so only a
    // timer already queued can run inside the box's own event loop. The timer fires once and uses
    // this object, which must therefore still exist 50 ms later.
    void Arm() {
        QTimer::singleShot(50, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // With no box up the fields stay empty, so the caller's check of the title fails.
            if (!box) return;
            title = box->windowTitle();
            text = box->text();
            // The box owns these buttons. Once it is gone the pointers must not be followed; only
            // the length of the list still means something.
            buttons = box->buttons();
            // Closing comes last, after everything is read, and lets the blocked click in the test
            // return.
            box->accept();
        });
    }
};

}  // namespace

// Qt Test calls each private slot as a test, and a slot ending in _data supplies the rows for the
// slot named without that ending. The tests build their own widgets, so a view changed in one does
// not carry over to the next.
class MandelUiTest : public QObject {
    Q_OBJECT
  private slots:
    void speedText_data();
    void speedText();
    void floatText_data();
    void floatText();
    void constructionRendersDefaultView();
    void zoomHalvesAboutCentre();
    void dragZoomsToRectangle();
    void rightClickCancelsDrag();
    void mouseHandlerReplacesDrag();
    void propertiesRenderOrIgnore();
    void smallControlRendersNothing();
    void dibImageTurnsRowsOver();
    void panelLayoutAndSpeedLine();
    void panelButtons();
    void aboutShowsCredits();
    void firstFrameIsEdgeOnBand();
    void animationStopsAndRestartsOnReopen();
    void rendersAtTheGrantedPriority();
};

// The times are in days, hence the divisions by 86400. Column names and types must match the
// QFETCH lines of speedText, which look them up by variable name.
void MandelUiTest::speedText_data() {
    QTest::addColumn<double>("t1");
    QTest::addColumn<double>("t2");
    QTest::addColumn<bool>("defaultView");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero, default view")
        << 46000.5 << 46000.5 << true << 1000000000 << "0s 0 cycles per loop";
    // The cycles figure belongs to the default view alone; elsewhere the text is just the seconds.
    QTest::newRow("zero, zoomed") << 46000.5 << 46000.5 << false << 1000000000 << "0s";
    // 1.5 s: cycles = 1.5 x 1e9 / 1943345 = 771.86...
    QTest::newRow("exact seconds")
        << 0.0 << 1.5 / 86400 << true << 1000000000 << "1.5s 771.8 cycles per loop";
    // Seven characters are kept and the rest dropped, without rounding: 0.0123456789 gives
    // 0.01234, where rounding would give 0.01235.
    QTest::newRow("cut to seven") << 0.0 << 0.0123456789 / 86400 << false << 1000000000
                                  << "0.01234s";
}

void MandelUiTest::speedText() {
    QFETCH(double, t1);
    QFETCH(double, t2);
    QFETCH(bool, defaultView);
    QFETCH(int, frequency);
    QFETCH(QString, text);
    QCOMPARE(MandelSpeedText(t1, t2, defaultView, frequency), text);
}

// Pins where plain notation ends: 0.00001 is still plain, 0.0000015 and 1e15 take an exponent,
// written without plus sign or leading zeros. At most fifteen significant digits appear, and no
// trailing zeros.
void MandelUiTest::floatText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("integer") << 250.0 << "250";
    QTest::newRow("fraction") << 0.015 << "0.015";
    QTest::newRow("smallest plain") << 0.00001 << "0.00001";
    QTest::newRow("below plain") << 0.0000015 << "1.5E-6";
    QTest::newRow("fifteen digits") << 1.0 / 3 << "0.333333333333333";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("large") << 1e15 << "1E15";
}

void MandelUiTest::floatText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FloatToStr(value), text);
}

void MandelUiTest::constructionRendersDefaultView() {
    MandelbrotView m;
    QCOMPARE(m.GetX1(), -2.0);
    QCOMPARE(m.GetY1(), -1.0);
    QCOMPARE(m.GetX2(), 1.0);
    QCOMPARE(m.GetY2(), 1.0);
    QCOMPARE(m.size(), QSize(320, 200));
    QCOMPARE(m.GetSurface().GetWidth(), 320);
    // The bottom left corner is c = -2 - i, already outside radius 2, so it has the lowest value,
    // 10. Column 160 of row 100 is c = -0.5, which never escapes and gets the highest, 110.
    QCOMPARE(Pixel(m, 0, 0), 10);
    QCOMPARE(Pixel(m, 160, 100), 110);
    QVERIFY(m.SpdCalcul.endsWith(" cycles per loop"));
    QCOMPARE(m.GetProcesseurSpd(), 1000000000);  // the steady clock counts nanoseconds
    // The colour ramps: blue, green, red.
    const auto& c = m.GetSurface().GetHeader().bmiColors;
    QCOMPARE(int(c[19].rgbBlue), 225);
    QCOMPARE(int(c[59].rgbGreen), 234);
    QCOMPARE(int(c[110].rgbRed), 250);
    QCOMPARE(int(c[110].rgbGreen), 0);
}

void MandelUiTest::zoomHalvesAboutCentre() {
    MandelbrotView m;
    // The centre (-0.5, 0) stays put while the half width goes from 1.5 to 0.75 and the half
    // height from 1 to 0.5. The second zoom works on this result, giving half sizes of 0.375 and
    // 0.25.
    m.Zoom(2.0);
    QCOMPARE(m.GetX1(), -1.25);
    QCOMPARE(m.GetY1(), -0.5);
    QCOMPARE(m.GetX2(), 0.25);
    QCOMPARE(m.GetY2(), 0.5);
    QVERIFY(!m.SpdCalcul.contains("cycles"));
    QVERIFY(m.SpdCalcul.endsWith("s"));
    m.Zoom(2.0);
    QCOMPARE(m.GetX1(), -0.875);
    QCOMPARE(m.GetY1(), -0.25);
    QCOMPARE(m.GetX2(), -0.125);
    QCOMPARE(m.GetY2(), 0.25);
    m.Reset();
    QCOMPARE(m.GetX1(), -2.0);
    QVERIFY(m.SpdCalcul.endsWith(" cycles per loop"));
}

void MandelUiTest::dragZoomsToRectangle() {
    QWidget parent;
    // On the heap because the parent deletes its children; a control on the stack would be
    // destroyed in the wrong way.
    auto* m = new MandelbrotView();
    m->setParent(&parent);
    parent.resize(320, 200);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    double px, py;
    m->PixelToPoint(0, 199, px, py);  // bottom-left pixel, counted from the top
    QCOMPARE(px, -2.0);
    QCOMPARE(py, -1.0);

    QTest::mousePress(m, Qt::LeftButton, {}, QPoint(100, 150));
    QVERIFY(m->IsDragging());
    // A move with the left button held, as the window system sends it.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 50), m->mapToGlobal(QPointF(20, 50)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m, &move);
    // The rubber band shows over the picture while dragging.
    const QImage shot = m->grab().toImage();
    // The band spans (20, 50) to (100, 150), so these two pixels lie on its top and left edges.
    QCOMPARE(shot.pixelColor(60, 50), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(20, 100), QColor(Qt::black));
    QTest::mouseRelease(m, Qt::LeftButton, {}, QPoint(20, 50));
    QVERIFY(!m->IsDragging());
    // The drag ran leftwards and upwards, yet X1 is the smaller side: the corners are put in
    // order. Column 20 gives -2 + 20 x 3/320 = -1.8125 and column 100 gives -1.0625.
    QCOMPARE(m->GetX1(), -1.8125);
    QCOMPARE(m->GetX2(), -1.0625);
    // Widget row 150 is surface row 49, so y = -1 + 49 x 0.01 = -0.51; row 50 is surface row 149,
    // so 0.49. The step 0.01 has no exact binary form, hence the tolerance.
    QVERIFY(qAbs(m->GetY1() - -0.51) < 1e-12);
    QVERIFY(qAbs(m->GetY2() - 0.49) < 1e-12);
    QVERIFY(!m->SpdCalcul.contains("cycles"));

    // A drag that ends where it began gives one flat colour; Reset brings the view back.
    QTest::mousePress(m, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseRelease(m, Qt::LeftButton, {}, QPoint(30, 30));
    // With no width and no height, every pixel stands for the same c. Halving such a view would
    // leave it flat, so Reset is the way back used here.
    QCOMPARE(m->GetX1(), m->GetX2());
    const auto& s = m->GetSurface();
    QVERIFY(std::all_of(s.GetBits(), s.GetBits() + 320 * 200,
                        [&](uint8_t b) { return b == s.GetBits()[0]; }));
    m->Reset();
    QCOMPARE(Pixel(*m, 160, 100), 110);
}

void MandelUiTest::rightClickCancelsDrag() {
    MandelbrotView m;
    QTest::mousePress(&m, Qt::LeftButton, {}, QPoint(100, 150));
    QTest::mousePress(&m, Qt::RightButton, {}, QPoint(100, 150));
    QVERIFY(!m.IsDragging());
    // This is the release that would have zoomed. With the drag cancelled it must find nothing to
    // finish.
    QTest::mouseRelease(&m, Qt::LeftButton, {}, QPoint(20, 50));
    QCOMPARE(m.GetX1(), -2.0);
    QCOMPARE(m.GetY2(), 1.0);
    // Releasing another button than the left one changes nothing either.
    QTest::mousePress(&m, Qt::LeftButton, {}, QPoint(100, 150));
    QTest::mouseRelease(&m, Qt::MiddleButton, {}, QPoint(20, 50));
    // The drag must also survive the wrong button, not merely leave the view alone.
    QVERIFY(m.IsDragging());
    QCOMPARE(m.GetX1(), -2.0);
}

void MandelUiTest::mouseHandlerReplacesDrag() {
    MandelbrotView m;
    int presses = 0;
    m.OnMouseDown = [&](QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                        int y) {
        // A failing QCOMPARE returns from this lambda only. The count is raised after the checks,
        // so a failure here also shows in the test itself.
        QCOMPARE(sender, &m);
        QCOMPARE(button, Qt::LeftButton);
        QCOMPARE(QPoint(x, y), QPoint(100, 150));
        ++presses;
    };
    QTest::mousePress(&m, Qt::LeftButton, {}, QPoint(100, 150));
    QCOMPARE(presses, 1);
    QVERIFY(!m.IsDragging());
}

void MandelUiTest::propertiesRenderOrIgnore() {
    MandelbrotView m;
    int recalcs = 0;
    m.OnRecalc = [&](QObject*) { ++recalcs; };
    // A write to this property is accepted and dropped: the value read back is still the clock's
    // frequency.
    m.setProperty("ProcesseurSpd", 12345);
    QCOMPARE(m.property("ProcesseurSpd").toInt(), 1000000000);
    QVERIFY(m.setProperty("X1", 0.0));
    // The count runs from the start of the test, so exactly 1 also shows that the write to
    // ProcesseurSpd rendered nothing.
    QCOMPARE(recalcs, 1);
    QCOMPARE(m.GetX1(), 0.0);
    QVERIFY(!m.SpdCalcul.contains("cycles"));
    QCOMPARE(Pixel(m, 0, 100), 110);  // the left edge now shows c = 0
    m.setProperty("SpdCalcul", QString("set"));
    QCOMPARE(m.SpdCalcul, QString("set"));
}

void MandelUiTest::smallControlRendersNothing() {
    QWidget parent;
    auto* m = new MandelbrotView();
    m->setParent(&parent);
    int recalcs = 0;
    m->OnRecalc = [&](QObject*) { ++recalcs; };
    const QString before = m->SpdCalcul;
    // The surface width is the control's width rounded down to a multiple of 4: 11 gives 8, 12
    // gives 12. Qt delivers the resize of a hidden widget when it is shown, so the checks come
    // after the exposure.
    m->resize(11, 200);  // surface 8 wide
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QCOMPARE(m->GetSurface().GetWidth(), 8);
    QCOMPARE(recalcs, 0);
    // One pixel more reaches the next multiple of 4, and the control renders again.
    m->resize(12, 200);
    QTRY_COMPARE(recalcs, 1);
    QCOMPARE(m->GetSurface().GetWidth(), 12);
    QVERIFY(before.size() > 0);
}

void MandelUiTest::dibImageTurnsRowsOver() {
    dib::TDIB8 s;
    s.SetWidth(4);
    s.SetHeight(2);
    // Colours are given as 0xRRGGBB, so this is red.
    s.SetColor(1, 0xFF0000);
    s.SetColor(2, 0x0000FF);
    std::memset(s.GetBits(), 1, 4);      // bottom row red
    std::memset(s.GetBits() + 4, 2, 4);  // top row blue
    const QImage image = DIBImage(s);
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    // Row 0 of a QImage is the top one, so it must hold the surface's second row.
    QCOMPARE(image.pixelColor(0, 0), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(3, 1), QColor(255, 0, 0));
}

void MandelUiTest::panelLayoutAndSpeedLine() {
    MandelbrotPanel panel;
    QCOMPARE(panel.size(), QSize(322, 240));
    QCOMPARE(panel.view->geometry(), QRect(1, 1, 320, 200));
    QCOMPARE(panel.speedLabel->geometry().topLeft(), QPoint(1, 225));
    QCOMPARE(panel.speedLabel->width(), 320);
    QVERIFY(panel.speedLabel->alignment() & Qt::AlignHCenter);
    const QPushButton* buttons[] = {panel.resetButton, panel.zoomButton, panel.aboutButton};
    const char* captions[] = {"Reset", "Zoom", "About"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(buttons[i]->text(), QString(captions[i]));
        // The left edges come to 10, 122 and 234, all in the strip between the view, which ends at
        // row 200, and the label at 225.
        QCOMPARE(buttons[i]->geometry(), QRect(10 + 112 * i, 205, 75, 15));
    }
    QVERIFY(panel.speedLabel->text().endsWith(" cycles per loop"));
}

void MandelUiTest::panelButtons() {
    ViewerWindow form;
    // Constructing the window is enough to set the global pointer; it need not be shown.
    QCOMPARE(TheViewer, &form);
    QCOMPARE(form.windowTitle(), QString("Easter Egg"));
    MandelbrotPanel& panel = *form.panel;
    // Filled before the window is ever shown.
    QVERIFY(panel.speedLabel->text().endsWith(" cycles per loop"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(panel.zoomButton, Qt::LeftButton);
    QTest::mouseClick(panel.zoomButton, Qt::LeftButton);
    MandelbrotView& m = *panel.view;
    QCOMPARE(m.GetX1(), -0.875);
    QCOMPARE(m.GetY1(), -0.25);
    QCOMPARE(m.GetX2(), -0.125);
    QCOMPARE(m.GetY2(), 0.25);
    QVERIFY(panel.speedLabel->text().endsWith("s"));
    // A zoomed view shows the seconds alone, and only the cycles part brings in spaces.
    QVERIFY(!panel.speedLabel->text().contains(' '));
    QTest::mouseClick(panel.resetButton, Qt::LeftButton);
    QCOMPARE(m.GetX1(), -2.0);
    QVERIFY(panel.speedLabel->text().endsWith(" cycles per loop"));
    // The picture on screen is the surface, turned over.
    const QImage shot = m.grab().toImage();
    // Widget row 199 is surface row 0, and widget row 99 is surface row 100, the same two points
    // that the construction test reads.
    QCOMPARE(shot.pixelColor(0, 199), QColor(0, 0, 0));     // value 10: blue 0
    QCOMPARE(shot.pixelColor(160, 99), QColor(250, 0, 0));  // value 110
}

void MandelUiTest::aboutShowsCredits() {
    MandelbrotPanel panel;
    TMessageBoxReader reader;
    reader.Arm();
    QTest::mouseClick(panel.aboutButton, Qt::LeftButton);
    QCOMPARE(reader.title, QString("About"));
    const QStringList lines = reader.text.split('\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[4], QString("Use Drag&drop to zoom"));
    QVERIFY(lines[1].startsWith(' '));
    // The text was split at line feeds alone, so a carriage return left over from the credits'
    // line ends would be the last character here and fail the check.
    for (int i = 0; i < 4; ++i) QVERIFY2(lines[i].endsWith('.'), qPrintable(lines[i]));
    QCOMPARE(reader.buttons.size(), 1);
    QCOMPARE(QString(MandelCredits).count("\r\n"), 4);
}

void MandelUiTest::firstFrameIsEdgeOnBand() {
    ViewerWindow form;
    form.show();
    // Called directly, before the event loop gets a turn, so that no later frame of the running
    // animation is measured instead.
    form.showNextFrame();  // the first frame after opening, angles 0
    const dib::TDIB8& s = form.GetSurface();
    // The bounds start inside out, so the first drawn pixel sets all four. If nothing is drawn the
    // width comes to -224 and the range check fails.
    int left = 224, right = -1, bottom = 224, top = -1;
    for (int r = 0; r < 224; ++r)
        for (int c = 0; c < 224; ++c)
            if (s.GetBits()[r * 224 + c] != 138) {
                left = std::min(left, c), right = std::max(right, c);
                bottom = std::min(bottom, r), top = std::max(top, r);
            }
    const int width = right - left + 1, height = top - bottom + 1;
    // A band much wider than high, centred on (112, 112) of the 224 x 224 surface, is the shape
    // seen from its edge.
    QVERIFY2(width >= 150 && width <= 161, qPrintable(QString::number(width)));
    QVERIFY2(height > 10 && height < 40, qPrintable(QString::number(height)));
    QVERIFY(qAbs((left + right) / 2 - 112) <= 1);
    QVERIFY(qAbs((bottom + top) / 2 - 112) <= 2);
    // Shades are reds from black (10) to 240 (130); the background is white.
    for (int i = 0; i < 224 * 224; ++i) QVERIFY(s.GetBits()[i] == 138 || s.GetBits()[i] <= 130);
    QTRY_VERIFY(form.grab().toImage().pixelColor(328 + 112, 8 + 112).red() > 0);
    // In the window the surface starts at (328, 8); a point two pixels in from its corner is
    // background.
    QCOMPARE(form.grab().toImage().pixelColor(328 + 2, 8 + 2), QColor(Qt::white));
}

void MandelUiTest::animationStopsAndRestartsOnReopen() {
    ViewerWindow form;
    form.show();
    QVERIFY(form.Animating());
    QTRY_VERIFY(AngleA > 0.05L);  // frames follow one another
    MandelbrotView& m = *form.panel->view;
    // Changes the Mandelbrot view so that the end of the test can tell whether reopening resets
    // it.
    m.Zoom(2.0);
    form.close();
    QVERIFY(!form.Animating());
    // A frame drawn while the window is closed must not count: showing it again has to set the
    // angle back to 0.
    form.showNextFrame();
    form.show();
    QCOMPARE(double(AngleA), 0.0);
    form.showNextFrame();
    const dib::TDIB8& s = form.GetSurface();
    // The surface is reused for later frames, so the first one has to be copied to be compared.
    std::vector<uint8_t> first(s.GetBits(), s.GetBits() + 224 * 224);
    form.hide();
    form.show();
    form.showNextFrame();
    // Equal bytes show that the whole starting state comes back, not just AngleA, and that hiding
    // works like closing.
    QVERIFY(std::equal(first.begin(), first.end(), s.GetBits()));
    QCOMPARE(m.GetX1(), -1.25);  // the view stays as it was left
    form.reject();
    QVERIFY(!form.Animating());
}

void MandelUiTest::rendersAtTheGrantedPriority() {
    {
        // The braces end the raised priority before the control is built, so the control renders
        // from the thread's ordinary priority.
        const TRenderPriority priority;
        // An ordinary user may not go below nice 0 unless a nice limit of 40 allows -20.
        rlimit limit{};
        // The limit starts as zeros, so if this call fails the check below still applies to an
        // ordinary user. For root or a high enough limit nothing is asserted about Raised.
        getrlimit(RLIMIT_NICE, &limit);
        if (geteuid() != 0 && limit.rlim_cur < 40) QVERIFY(!priority.Raised());
    }
    MandelbrotView m;
    QCOMPARE(Pixel(m, 0, 0), 10);
    QCOMPARE(Pixel(m, 160, 100), 110);
    QVERIFY(m.SpdCalcul.endsWith(" cycles per loop"));
    m.Zoom(2.0);
    QVERIFY(!m.SpdCalcul.isEmpty());
}

// Creates the QApplication that widgets need before the slots run. The .moc file is included below
// because the class with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(MandelUiTest)
#include "MandelUiTest.moc"
