#include "session/Entry.h"

#include "link/Wire.h"
#include "support/Latin1.h"

namespace kalix::session {

EntryKind KindOfTypeCode(unsigned typeCode) {
    switch (typeCode) {
        case kDirectoryType:
            return EntryKind::Directory;
        case kProgramType:
            return EntryKind::Program;
        case kCodeType:
            return EntryKind::Code;
        case kStringType:
            return EntryKind::String;
        case kRealType:
            return EntryKind::Real;
        case kListType:
            return EntryKind::List;
        case kArrayType:
            return EntryKind::Array;
        default:
            return EntryKind::Other;
    }
}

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
