// The words of every question the window asks, for every view.
#include <string>

#include "window/Question.h"

namespace kalix::window {
namespace {

// A longer list would push the buttons off the screen.
constexpr std::size_t kNamesShown = 12;

std::string Quoted(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

// Lets Word describe Keep Both only when the question has that button.
bool Offers(const Question& question, ChoiceKind kind) {
    for (const ChoiceKind offered : question.choices)
        if (offered == kind) return true;
    return false;
}

// A single name is already in the question's text, so the list starts at two. With 15 names it
// shows 12 lines and then "and 3 more"; with exactly 12 there is no such line.
std::string DeleteDetail(const Question& question) {
    std::string detail;
    if (question.names.size() > 1) {
        for (std::size_t i = 0; i < question.names.size() && i < kNamesShown; ++i)
            detail += question.names[i] + "\n";
        if (question.names.size() > kNamesShown)
            detail += "and " + std::to_string(question.names.size() - kNamesShown) + " more\n";
        detail += "\n";
    }
    // Outside the test above, so that deleting one folder also carries this warning.
    for (const std::string& folder : question.folders)
        detail += Quoted(folder) + " is a folder: everything in it is deleted too.\n";
    return detail + "The calculator keeps no copy: what is deleted cannot be brought back.";
}

}  // namespace

// Keep Running and Keep Working share the mnemonic K, so one question should not offer both.
std::string ChoiceLabel(ChoiceKind kind) {
    switch (kind) {
        case ChoiceKind::Replace:
            return "&Replace";
        case ChoiceKind::Skip:
            return "&Skip";
        case ChoiceKind::KeepBoth:
            return "Keep &Both";
        case ChoiceKind::Cancel:
            return "Cancel";
        case ChoiceKind::UseName:
            return "&Send";
        case ChoiceKind::Delete:
            return "&Delete";
        case ChoiceKind::EndJob:
            return "Cancel the &Job";
        case ChoiceKind::KeepRunning:
            return "&Keep Running";
        case ChoiceKind::CloseAnyway:
            return "Cancel Them and &Close";
        case ChoiceKind::KeepWorking:
            return "&Keep Working";
    }
    // A value outside the enumerators gets an empty label. A new ChoiceKind needs its own case
    // above.
    return {};
}

// Call it once the kind, names, choices, reason, place and later are filled in, as the words are
// made from them. It sets just the texts its kind uses and leaves the others as they were, so
// start from a fresh Question.
void Word(Question& question) {
    // Guards names[0], which must not be read from an empty list; the sentence then simply lacks
    // the name.
    const std::string first = question.names.empty() ? std::string() : Quoted(question.names[0]);
    const bool keepBoth = Offers(question, ChoiceKind::KeepBoth);
    switch (question.kind) {
        case QuestionKind::NameInUse:
            question.text = first + " is already on the calculator in this folder. Replace it?";
            question.detail =
                std::string(
                    "Replace stores the file over the calculator's object, "
                    "which is lost; Skip leaves the object and does not "
                    "send the file; ") +
                (keepBoth ? "Keep Both stores the file under the next free name; " : "") +
                "Cancel sends nothing.";
            break;
        case QuestionKind::PcNameInUse:
            question.text = first + " is already in " + Quoted(question.place) + ". Replace it?";
            question.detail = std::string(
                                  "Replace writes the calculator's object over the file, "
                                  "which is lost; Skip leaves the file and does not copy "
                                  "the object; ") +
                              (keepBoth ? "Keep Both copies it under the next free name; " : "") +
                              "Cancel copies nothing.";
            break;
        case QuestionKind::NameRefused:
            // The reason is set between a colon and a full stop, so it should be a phrase without
            // its own full stop, such as "it holds characters that the calculator cannot take".
            question.text = "The calculator cannot store " + first +
                            " under its own name: " + question.reason + ".";
            question.prompt = "Store it under this name:";
            break;
        case QuestionKind::Delete:
            // One name is quoted in the question itself; three give "Delete these 3 items from the
            // calculator?", with the names following in the detail.
            question.text = question.names.size() == 1
                                ? "Delete " + first + " from the calculator?"
                                : "Delete these " + std::to_string(question.names.size()) +
                                      " items from the calculator?";
            question.detail = DeleteDetail(question);
            break;
        case QuestionKind::CancelJob:
            question.text = "Cancel " + first + "? What has arrived whole so far is kept.";
            break;
        case QuestionKind::Close:
            question.text = "Operations on the calculator are under way. Cancel them and close?";
            break;
    }
    // The wording speaks of names in use, so `later` should be above 0 for NameInUse and
    // PcNameInUse alone. With 1 the number is left out; with 3 it reads "the other 3 names in
    // use". At 0 forAllText is not touched.
    if (question.later > 0)
        question.forAllText =
            question.later == 1
                ? std::string("Do the same for the other name in use")
                : "Do the same for the other " + std::to_string(question.later) + " names in use";
}

}  // namespace kalix::window
