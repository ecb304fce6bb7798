// Windows has no libedit: the shell reads plain lines there, without editing, history or Tab.
#include <iostream>

#include "cli/InterruptCatcher.h"
#include "cli/LineEditor.h"

class LineEditor::Impl {};

LineEditor::LineEditor(std::string, Completer) {}

LineEditor::~LineEditor() = default;

LineEditor::Outcome LineEditor::Read(const std::string& prompt, std::string& line) {
    std::cout << prompt << std::flush;
    if (std::getline(std::cin, line)) return Outcome::Line;
    if (InterruptCatcher::Interrupted()) {
        std::cin.clear();
        return Outcome::Interrupted;
    }
    return Outcome::End;
}
