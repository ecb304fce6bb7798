#include "cli/FailureText.h"

#include "support/Utils.h"

std::string FailureText(const std::string& text) {
    std::string plain = ReplaceAll(ReplaceAll(text, "\r\n", " "), "\n", " ");
    const std::string open = "Error (";
    if (plain.starts_with(open) && plain.ends_with(")"))
        plain = plain.substr(open.size(), plain.size() - open.size() - 1);
    return plain;
}
