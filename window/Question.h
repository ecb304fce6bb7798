#pragma once
// Questions the window asks before anything is sent, as values with their words: a view lays
// one out however it draws (a message box, a task dialog) and answers it with a Choice. Names
// and words are UTF-8.
#include <cstdint>
#include <string>
#include <vector>

namespace kalix::window {

enum class QuestionKind {
    NameInUse,    // a PC file or folder would go under a name the calculator folder holds
    NameRefused,  // the calculator cannot store under a file's own name: another name?
    Delete,       // the calculator keeps no copy of what it deletes
    PcNameInUse,  // an object would go under a PC file name that a PC folder holds
    CancelJob,    // a job under way would end with what has arrived so far
    Close,        // the window would close while operations are under way
};

enum class ChoiceKind {
    Replace,
    Skip,
    KeepBoth,
    Cancel,
    UseName,
    Delete,
    EndJob,
    KeepRunning,
    CloseAnyway,
    KeepWorking,
};

// A choice's button, '&' before its mnemonic: "&Replace".
std::string ChoiceLabel(ChoiceKind kind);

struct Question {
    std::uint64_t id = 0;  // each question asked gets a new one
    QuestionKind kind = QuestionKind::NameInUse;
    // What it is about: the file, object or job; Delete: every name to go, in list order.
    std::vector<std::string> names;
    std::vector<ChoiceKind> choices;  // in the order a view offers them; the first is safest
    // NameInUse, PcNameInUse: how many questions of the same kind follow this one; when any
    // do, the view offers "for all".
    int later = 0;
    // Delete: which of the names are folders (that go with everything in them).
    std::vector<std::string> folders;
    // NameRefused: why the name cannot be stored, a name near it that can, and the names the
    // answer must not take (Latin-1, the folder's and those of the files before it).
    std::string reason;
    std::string suggestion;
    std::vector<std::string> taken;
    // PcNameInUse: the PC folder.
    std::string place;

    // Its words. `text` asks; `detail` says what the answers do (after the names, for a
    // Delete of several); `forAllText` words the box for the questions that follow, when any
    // do; NameRefused: `prompt` stands before the field for the name.
    std::string text;
    std::string detail;
    std::string forAllText;
    std::string prompt;
};

// Fills in a question's words from what it is about.
void Word(Question& question);

struct Choice {
    ChoiceKind kind = ChoiceKind::Cancel;
    bool forAll = false;  // the same answer for the questions of this kind that follow
    std::string name;     // UseName: the name typed, UTF-8
};

}  // namespace kalix::window
