// Not a test: pictures of the window for the help document, made on a real X server by
// scripts/screenshots. Each scene is driven with real events as a user would, then the part of
// the screen that shows it is saved as a PNG in the folder given as the only argument.
#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <cstdio>
#include <memory>

#include "tests/ui/TransferSupport.h"
#include "ui/HelpWindow.h"

namespace {

QString folder;
int failures = 0;

void Fail(const char* what) {
    std::fprintf(stderr, "screenshots: %s\n", what);
    ++failures;
}

// The screen under `area`, as the user sees it, windows over windows.
void Save(const QRect& area, const QString& name) {
    QApplication::processEvents();
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(
        0, area.x(), area.y(), area.width(), area.height());
    const QString path = folder + "/" + name;
    if (picture.isNull() || !picture.save(path, "PNG"))
        return Fail(qPrintable("cannot save " + path));
    std::printf("%s\n", qPrintable(path));
}

QRect Around(const QWidget* window) {
    return window->frameGeometry().adjusted(-8, -8, 8, 8);
}

void ShowAt(MainWindow& form) {
    form.move(40, 40);
    form.resize(760, 500);
}

void StartUpWithoutCalculator() {
    MainWindow::PortLister = [] { return kalix::session::PortList(); };
    auto form = std::make_unique<MainWindow>();
    ShowAt(*form);
    form->show();
    // No box at start-up: the welcome panel and the status bar say what the attempt found.
    if (!QTest::qWaitFor([&] { return form->FirstAttemptDone(); }, 60000))
        return Fail("the start-up without a calculator did not end");
    Save(Around(form.get()), "startup-without-calculator.png");
}

void FolderOpenedByDoubleClick() {
    TConnectedWindow w;
    ShowAt(*w.form);
    QApplication::processEvents();
    const int row = w.Row("GAMES");
    if (row < 0) return Fail("no GAMES in the list");
    DoubleClick(w.List()->CurrentView()->viewport(), w.ItemPoint(row));
    if (!QTest::qWaitFor(
            [&] {
                return !w.form->Busy() && w.form->ShownFolder() == kalix::session::Folder{"GAMES"};
            },
            15000))
        return Fail("GAMES did not open");
    w.SelectOnly({"Tetris"});
    Save(Around(w.form.get()), "folder-opened-by-double-click.png");
}

void ProgressMidCopy() {
    sim::Options paced;
    paced.bitRate = 9600;
    TConnectedWindow w(paced);
    ShowAt(*w.form);
    w.SelectOnly({"FastLib"});
    TransferDialog* dialog = w.form->transferDialog;
    bool saved = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const QProgressBar* bar = dialog->progressBar;
        if (saved || !dialog->isVisible() || bar->maximum() <= 1) return;
        if (bar->value() * 2 < bar->maximum()) return;
        saved = true;
        Save(Around(w.form.get()).united(Around(dialog)), "progress-mid-copy.png");
    });
    look.start(50);
    w.form->copyAction->trigger();
    if (!w.WaitForIdle(60000)) Fail("the copy did not end");
    look.stop();
    if (!saved) Fail("the copy ended before its dialog was half way");
}

void HelpWindowShown() {
    MainWindow::PortLister = [] { return kalix::session::PortList(); };
    MainWindow form;
    form.helpAction->trigger();
    HelpWindow* help = form.helpWindow;
    if (!help || !QTest::qWaitForWindowExposed(help)) return Fail("no help window");
    help->move(40, 40);
    help->resize(760, 620);
    // Through the contents, as a reader follows a link.
    help->browser->setFocus();
    QTest::keyClick(help->browser, Qt::Key_Tab);
    QTest::keyClick(help->browser, Qt::Key_Return);
    Save(Around(help), "help-window.png");
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2 || QGuiApplication::platformName() != "xcb") {
        std::fprintf(stderr, "Usage: %s FOLDER (on an X server: see scripts/screenshots)\n",
                     argv[0]);
        return 2;
    }
    folder = QString::fromLocal8Bit(argv[1]);
    TTemporarySettings settings;
    TPrivateTemp temp;
    TNoFolderMount noMount;  // the copy pictured fetches at once, under its progress window
    StartUpWithoutCalculator();
    {
        TErrorRecorder errors;  // a failure shows in the picture's status bar, not in a box
        FolderOpenedByDoubleClick();
        ProgressMidCopy();
    }
    HelpWindowShown();
    return failures == 0 ? 0 : 1;
}
