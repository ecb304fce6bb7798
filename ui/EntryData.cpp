#include "ui/EntryData.h"

#include "ui/ImageList.h"

namespace ui {

int ImageOf(kalix::session::EntryKind kind) {
    using kalix::session::EntryKind;
    switch (kind) {
        case EntryKind::Directory:
            return imClosedFolder;
        case EntryKind::Program:
        case EntryKind::Code:
            return imProgram;
        default:
            return imDocument;
    }
}

std::optional<std::string> CalculatorName(const QString& name) {
    for (const QChar c : name)
        if (c.unicode() > 0xFF) return std::nullopt;
    return name.toLatin1().toStdString();
}

}  // namespace ui
