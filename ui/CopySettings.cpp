#include "ui/CopySettings.h"

#include <QSettings>

namespace ui {
namespace {

// The placement store's organisation and application; a group of our own, values as strings
// like the placement's.
constexpr auto kVerifyKey = "Copy/VerifyAfterCopy";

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
