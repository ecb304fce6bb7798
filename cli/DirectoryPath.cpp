/*
 * Turns typed paths into lists of folder names, or into a directory and a name, by their text
 * alone.
 */
#include "cli/DirectoryPath.h"

#include <sstream>

#include "session/Error.h"

kalix::session::Folder FolderOf(const std::string& dirPath) {
    return FolderOf({}, dirPath);
}

kalix::session::Folder FolderOf(const kalix::session::Folder& base, const std::string& path) {
    kalix::session::Folder folder = path.starts_with('/') ? kalix::session::Folder() : base;
    std::istringstream names(path);
    for (std::string name; std::getline(names, name, '/');) {
        // A leading, doubled or trailing "/" yields empty names, so "/A//B/" gives A and B.
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            if (!folder.empty()) folder.pop_back();
        } else {
            folder.push_back(ToCalculatorName(name));
        }
    }
    return folder;
}

std::pair<std::string, std::string> SplitObjectPath(const std::string& objectPath) {
    const std::size_t cut = objectPath.rfind('/');
    if (cut == std::string::npos) return {"", objectPath};
    if (cut == 0) return {"/", objectPath.substr(1)};
    // "A/B/X" gives "A/B" and "X"; a path that ends in "/" gives an empty name.
    return {objectPath.substr(0, cut), objectPath.substr(cut + 1)};
}
