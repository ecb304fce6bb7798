/*
 * Maps an entry's kind to an index of the picture list; a kind without a case of its own shows as
 * a document.
 */
#include "ui/EntryData.h"

#include "session/Vocabulary.h"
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

}  // namespace ui
