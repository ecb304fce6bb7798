#include "cli/DirectoryPath.h"

#include <sstream>

#include "session/Error.h"
#include "support/Latin1.h"

kalix::session::Folder FolderOf(const std::string& dirPath) {
    kalix::session::Folder folder;
    std::istringstream names(dirPath);
    for (std::string name; std::getline(names, name, '/');)
        if (!name.empty()) folder.push_back(ToCalculatorName(name));
    return folder;
}

std::pair<std::string, std::string> SplitObjectPath(const std::string& objectPath) {
    const std::size_t cut = objectPath.rfind('/');
    if (cut == std::string::npos) return {"", objectPath};
    return {objectPath.substr(0, cut), objectPath.substr(cut + 1)};
}

std::string ToCalculatorName(const std::string& typed) {
    const std::optional<std::string> latin1 = Utf8ToLatin1(typed);
    if (!latin1)
        kalix::session::Refuse("The name " + typed +
                               " holds characters outside Latin-1, which the calculator cannot "
                               "hold");
    return *latin1;
}
