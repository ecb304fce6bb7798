#include "ui/CopySettings.h"

#include <QSettings>

namespace ui {
namespace {

// The placement store's organisation and application; a group of our own, values as strings
// like the placement's.
QSettings Open() {
    QSettings settings(QSettings::UserScope, "Corvane", "Ferrow Tethra kit");
    settings.beginGroup("Copy");
    return settings;
}

}  // namespace

bool LoadVerifyAfterCopy() {
    return Open().value("VerifyAfterCopy").toString() == "1";
}

void StoreVerifyAfterCopy(bool on) {
    Open().setValue("VerifyAfterCopy", QString(on ? "1" : "0"));
}

}  // namespace ui
