#include "cli/FailureText.h"

#include "support/Utils.h"

using kalix::session::ErrorKind;

namespace {

// What a command's option does about a refusal of that kind.
struct Hint {
    std::string_view command;
    ErrorKind kind;
    const char* text;
};

constexpr Hint kHints[] = {
    {"rm", ErrorKind::FolderNotEmpty, "add -r to delete it with all it holds"},
    {"put", ErrorKind::Exists, "add --replace to store over it"},
    {"restore", ErrorKind::Incomplete, "add --partial to send the objects it holds"},
    {"backup", ErrorKind::Incomplete, "add --partial to compare the objects it holds"},
};

}  // namespace

std::string FailureText(const kalix::session::Error& error, std::string_view command) {
    // The link's texts break their lines with CR LF; a lone line feed is a name's own.
    std::string text = ReplaceAll(error.Text(), "\r\n", " ");
    for (const Hint& hint : kHints)
        if (hint.command == command && hint.kind == error.Kind())
            text += std::string("; ") + hint.text;
    return text;
}
