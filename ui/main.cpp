// The program block of tethrakit.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <string_view>

#include "mandel/ViewerWindow.h"
#include "session/LetGo.h"
#include "session/Vocabulary.h"
#include "sim/VirtualCalculator.h"
#include "ui/ErrorReport.h"
#include "ui/KitInfo.h"
#include "ui/MainWindow.h"
#include "ui/PropertiesDialog.h"

using kalix::session::ListCommPorts;

namespace {

// Every window's icon, the viewer's too: the PNGs that the build draws from the SVG.
QIcon ApplicationIcon() {
    QIcon icon;
    for (const QString& png : QDir(":/icons").entryList()) icon.addFile(":/icons/" + png);
    return icon;
}

constexpr char kUsage[] =
    "Usage: tethrakit [--demo] [--port PATH]\n"
    "  --demo         also offer a virtual calculator inside this program; \"Auto\" finds it "
    "first\n"
    "  --port PATH    connect to the serial port PATH (a tethra-sim terminal, say) instead of\n"
    "                 looking for the calculator\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before QApplication, which needs a display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("tethrakit %s\n", ui::kKitVersion);
            return 0;
        }
    }

    QApplication app(argc, argv);

    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == "--demo") continue;
        if (argument == "--port" && i + 1 < arguments.size()) {
            MainWindow::StartPort = arguments[++i];
            continue;
        }
        if (argument.startsWith("--port=")) {
            MainWindow::StartPort = argument.section('=', 1);
            continue;
        }
        QTextStream(stderr) << "tethrakit: "
                            << (argument == "--port" ? QString("--port needs a PATH")
                                                     : "unknown option " + argument)
                            << "\n"
                            << kUsage;
        return 2;
    }
    // The program reads the whole tree once connected, so that every folder opens at once.
    MainWindow::WalkAfterConnect = true;

    ui::SetApplicationTitle("Corvane Kalix Tethra Kit");
    QGuiApplication::setDesktopFileName(TETHRA_APP_ID);
    QApplication::setWindowIcon(ApplicationIcon());
    app.setProperty("helpFile", QString(ui::kHelpFileName));

    // Declared first so that it outlives the window that talks to it.
    std::unique_ptr<sim::VirtualCalculator> calculator;
    if (arguments.contains("--demo")) {
        calculator = std::make_unique<sim::VirtualCalculator>();
        const std::string terminal = calculator->TerminalPath();
        MainWindow::PortLister = [terminal] {
            kalix::session::PortList ports = ListCommPorts();
            ports.insert(ports.begin(), {terminal, "the demo calculator", ""});
            return ports;
        };
    }

    auto window = std::make_unique<MainWindow>();
    auto properties = std::make_unique<PropertiesDialog>();
    ThePropertiesDialog = properties.get();
    auto viewer = std::make_unique<ViewerWindow>();
    TheViewer = viewer.get();

    window->show();
    const int result = app.exec();
    // The window has gone; a line the session still owes the calculator a pause on is let go
    // before the program ends.
    kalix::session::AwaitAllLetGo();

    TheViewer = nullptr;
    ThePropertiesDialog = nullptr;
    return result;
}
