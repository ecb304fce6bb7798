/*
 * Puts a question to the user and returns the answer as a Choice. A refused name goes to a text
 * prompt, and the other kinds become a task dialog with a button for each choice. Closing that
 * dialog, or failing to show it, counts as the first choice, so the order of question.choices
 * carries meaning: its first entry must be the one that is right when the user decides nothing.
 */
#include "winui/Questions.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "winui/Dialogs.h"
#include "winui/KitText.h"
#include "winui/WideText.h"

namespace winui {
namespace {

using kalix::window::Choice;
using kalix::window::ChoiceKind;
using kalix::window::ChoiceLabel;
using kalix::window::Question;
using kalix::window::QuestionKind;

Choice Chosen(ChoiceKind kind, bool forAll = false, std::string name = {}) {
    Choice choice;
    choice.kind = kind;
    choice.forAll = forAll;
    choice.name = std::move(name);
    return choice;
}

}  // namespace

Choice AskQuestion(HINSTANCE instance, HWND owner, const Question& question) {
    if (question.kind == QuestionKind::NameRefused) {
        const std::optional<std::wstring> name =
            AskName(instance, owner, L"Another Name",
                    Wide(question.text) + L" " + Wide(question.prompt), Wide(question.suggestion));
        // No name means the prompt was cancelled, which differs from the task dialog path, where
        // closing gives the first choice.
        if (!name) return Chosen(ChoiceKind::Cancel);
        return Chosen(ChoiceKind::UseName, false, Utf8(*name));
    }
    const std::wstring instruction = Wide(question.text);
    const std::wstring content = Wide(question.detail);
    std::vector<std::wstring> labels;
    for (const ChoiceKind kind : question.choices) labels.push_back(Wide(ChoiceLabel(kind)));
    std::vector<TASKDIALOG_BUTTON> buttons;
    // Button ids: 100 + the choice's place in the question's list.
    constexpr int kFirstId = 100;
    // The buttons point into the strings of `labels`, so that vector is filled completely first;
    // growing it later could move the text. `labels`, `buttons` and the other strings must live
    // until the dialog returns.
    for (std::size_t i = 0; i < question.choices.size(); ++i)
        buttons.push_back({kFirstId + static_cast<int>(i), labels[i].c_str()});
    const std::wstring forAll = Wide(question.forAllText);

    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.hInstance = instance;
    config.dwFlags = TDF_POSITION_RELATIVE_TO_WINDOW | TDF_ALLOW_DIALOG_CANCELLATION;
    config.pszWindowTitle = kTitle;
    const bool warns = question.kind == QuestionKind::NameInUse ||
                       question.kind == QuestionKind::PcNameInUse ||
                       question.kind == QuestionKind::Delete;
    config.pszMainIcon = warns ? TD_WARNING_ICON : TD_INFORMATION_ICON;
    config.pszMainInstruction = instruction.c_str();
    if (!content.empty()) config.pszContent = content.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = kFirstId;  // the safest
    // Without this text the dialog has no check box, and `checked` stays FALSE.
    if (!forAll.empty()) config.pszVerificationText = forAll.c_str();
    int pressed = 0;
    BOOL checked = FALSE;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, &checked)))
        return Chosen(question.choices.empty() ? ChoiceKind::Cancel : question.choices.front());
    // Esc and the close box return IDCANCEL, which is 2, giving 2 - 100 = -98 and so the first
    // choice. The second button returns 101 and gives index 1. A "for all" tick counts only with a
    // real button.
    const int index = pressed - kFirstId;
    if (index < 0 || static_cast<std::size_t>(index) >= question.choices.size())
        return Chosen(question.choices.empty() ? ChoiceKind::Cancel : question.choices.front());
    return Chosen(question.choices[static_cast<std::size_t>(index)], checked != FALSE);
}

}  // namespace winui
