// The program block of tethrakit.
#include <QApplication>
#include <QTextStream>
#include <memory>

#include "ui/ErrorReport.h"
#include "link/Line.h"
#include "mandel/MandelF.h"
#include "ui/Properties.h"
#include "ui/Synchronize.h"
#include "platform/Thread.h"
#include "ui/Unit1.h"
#include "sim/VirtualCalculator.h"

using kalix::ListCommPorts;

namespace {

constexpr char kUsage[] =
    "Usage: tethrakit [--demo]\n"
    "  --demo  also offer a virtual calculator inside this program; \"Auto\" finds it first\n";

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    platform::MarkMainThread();
    ui::InstallSynchronizeWakeUp();

    const QStringList arguments = app.arguments().mid(1);
    if (arguments.contains("--help") || arguments.contains("-h")) {
        QTextStream(stdout) << kUsage;
        return 0;
    }
    for (const QString& argument : arguments) {
        if (argument != "--demo") {
            QTextStream(stderr) << "tethrakit: unknown option " << argument << "\n" << kUsage;
            return 2;
        }
    }

    ui::SetApplicationTitle("Corvane Kalix Tethra Kit");
    app.setProperty("helpFile", QStringLiteral("Corvane Kalix Tethra Help.hlp"));

    // Declared first so that it outlives the window that talks to it.
    std::unique_ptr<sim::VirtualCalculator> calculator;
    if (arguments.contains("--demo")) {
        calculator = std::make_unique<sim::VirtualCalculator>();
        const std::string terminal = calculator->TerminalPath();
        TForm1::PortLister = [terminal] {
            const std::string ports = ListCommPorts();
            return ports.empty() ? terminal : terminal + "\n" + ports;
        };
    }

    auto form1 = std::make_unique<TForm1>();
    Form1 = form1.get();
    auto form2 = std::make_unique<TForm2>();
    Form2 = form2.get();
    auto form8 = std::make_unique<TForm8>();
    Form8 = form8.get();

    form1->show();
    const int result = app.exec();

    Form8 = nullptr;
    Form2 = nullptr;
    Form1 = nullptr;
    return result;
}
