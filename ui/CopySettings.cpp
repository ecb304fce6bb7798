#include "ui/CopySettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace ui {
namespace {

// The placement store's organisation and application; a group of our own, values as strings
// like the placement's.
constexpr auto kVerifyKey = "Copy/VerifyAfterCopy";
constexpr auto kLastFolderKey = "Copy/LastPcFolder";
// One port a line: a path may hold any other character.
constexpr auto kClassSetPortsKey = "ClassSet/Ports";

QSettings Open() {
    return QSettings(QSettings::UserScope, "Corvane", "Ferrow Tethra kit");
}

}  // namespace

bool LoadVerifyAfterCopy() {
    return Open().value(kVerifyKey).toString() == "1";
}

void StoreVerifyAfterCopy(bool on) {
    Open().setValue(kVerifyKey, QString(on ? "1" : "0"));
}

}  // namespace ui

namespace ui {

QString LoadLastPcFolder() {
    const QString folder = Open().value(kLastFolderKey).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void StoreLastPcFolder(const QString& folder) {
    Open().setValue(kLastFolderKey, folder);
}

std::vector<std::string> LoadClassSetPorts() {
    std::vector<std::string> ports;
    for (const QString& port : Open().value(kClassSetPortsKey).toString().split('\n'))
        if (!port.isEmpty()) ports.push_back(port.toStdString());
    return ports;
}

void StoreClassSetPorts(const std::vector<std::string>& ports) {
    QStringList lines;
    for (const std::string& port : ports) lines.append(QString::fromStdString(port));
    Open().setValue(kClassSetPortsKey, lines.join('\n'));
}

}  // namespace ui
