/*
 * Puts calculator entries and folders into words and finds entries by name. Names are kept in the
 * calculator's Latin-1 and turned into UTF-8 only for display; ToCalculatorName goes the other
 * way.
 */
#include "session/Entry.h"

#include "session/Error.h"
#include "support/Latin1.h"

namespace kalix::session {

const char* KindName(EntryKind kind) {
    switch (kind) {
        case EntryKind::Directory:
            return "directory";
        case EntryKind::Program:
            return "program";
        case EntryKind::Code:
            return "code";
        case EntryKind::String:
            return "string";
        case EntryKind::Real:
            return "real number";
        case EntryKind::List:
            return "list";
        case EntryKind::Array:
            return "array";
        case EntryKind::Other:
            break;
    }
    return "other";
}

const Entry* FindEntry(const Listing& listing, const std::string& calcName) {
    // Compares the Latin-1 bytes exactly. The result points into the listing, so it must not
    // outlive it.
    for (const Entry& entry : listing)
        if (entry.calcName == calcName) return &entry;
    return nullptr;
}

std::string ShownFolder(const Folder& folder) {
    std::string shown;
    // Each name brings its own slash in front: GAMES and CHESS give "/GAMES/CHESS", and only the
    // top needs the lone slash below.
    for (const std::string& name : folder) shown += "/" + Latin1ToUtf8(name);
    return shown.empty() ? "/" : shown;
}

std::string ShownPath(const Folder& folder, const std::string& calcName) {
    std::string shown;
    // Here the slash follows each folder, so an entry at the top shows as its bare name.
    for (const std::string& name : folder) shown += Latin1ToUtf8(name) + "/";
    return shown + Latin1ToUtf8(calcName);
}

std::string ToCalculatorName(const std::string& utf8, const std::string& what) {
    const std::optional<std::string> latin1 = Utf8ToLatin1(utf8);
    // Refuse throws, so the value is read only when the conversion succeeded.
    if (!latin1)
        Refuse(what + " " + utf8 +
               " holds characters outside Latin-1, which the calculator cannot hold");
    return *latin1;
}

}  // namespace kalix::session
