#include "session/Entry.h"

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
    for (const Entry& entry : listing)
        if (entry.calcName == calcName) return &entry;
    return nullptr;
}

std::string ShownFolder(const Folder& folder) {
    std::string shown;
    for (const std::string& name : folder) shown += "/" + Latin1ToUtf8(name);
    return shown.empty() ? "/" : shown;
}

std::string ShownPath(const Folder& folder, const std::string& calcName) {
    std::string shown;
    for (const std::string& name : folder) shown += Latin1ToUtf8(name) + "/";
    return shown + Latin1ToUtf8(calcName);
}

}  // namespace kalix::session
