#include "cli/DirectoryPath.h"

#include <sstream>

#include "link/Line.h"

using kalix::RaiseError;
using kalix::TCalcObject;

TCalcObject* FindChild(TCalcObject& dir, const std::string& name) {
    for (TCalcObject* child : dir.GetChildren())
        if (child->Name == name) return child;
    return nullptr;
}

TCalcObject& ResolveDirectory(TCalcObject& root, const std::string& dirPath) {
    TCalcObject* dir = &root;
    std::istringstream names(dirPath);
    std::string shown;
    for (std::string name; std::getline(names, name, '/');) {
        if (name.empty()) continue;
        shown += "/" + name;
        TCalcObject* child = FindChild(*dir, name);
        if (!child) RaiseError("No directory " + shown + " on the calculator");
        if (!child->IsDirectory()) RaiseError(shown + " on the calculator is not a directory");
        dir = child;
    }
    return *dir;
}

std::pair<std::string, std::string> SplitObjectPath(const std::string& objectPath) {
    const std::size_t cut = objectPath.rfind('/');
    if (cut == std::string::npos) return {"", objectPath};
    return {objectPath.substr(0, cut), objectPath.substr(cut + 1)};
}
