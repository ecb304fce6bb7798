#include "cli/DirectoryPath.h"

#include <sstream>

#include "link/Line.h"
#include "support/Latin1.h"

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
        TCalcObject* child = FindChild(*dir, ToCalculatorName(name));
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

std::string ToCalculatorName(const std::string& typed) {
    const std::optional<std::string> latin1 = Utf8ToLatin1(typed);
    if (!latin1)
        RaiseError("The name " + typed +
                   " holds characters outside Latin-1, which the calculator cannot hold");
    return *latin1;
}
