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
using kalix::window::Question;
using kalix::window::QuestionKind;

Choice Chosen(ChoiceKind kind, bool forAll = false, std::string name = {}) {
    Choice choice;
    choice.kind = kind;
    choice.forAll = forAll;
    choice.name = std::move(name);
    return choice;
}

// A longer list would push the buttons off the screen.
constexpr std::size_t kNamesShown = 12;

std::wstring Quoted(const std::string& name) {
    return L"\u201C" + Wide(name) + L"\u201D";
}

const wchar_t* ButtonText(ChoiceKind kind) {
    switch (kind) {
        case ChoiceKind::Replace:
            return L"&Replace";
        case ChoiceKind::Skip:
            return L"&Skip";
        case ChoiceKind::KeepBoth:
            return L"&Keep Both";
        case ChoiceKind::Cancel:
            return L"Cancel";
        case ChoiceKind::UseName:
            return L"&Use Another Name\u2026";
        case ChoiceKind::Delete:
            return L"&Delete";
        case ChoiceKind::EndJob:
            return L"&End the Job";
        case ChoiceKind::KeepRunning:
            return L"&Keep Running";
        case ChoiceKind::FetchAll:
            return L"&Fetch All";
        case ChoiceKind::Quick:
            return L"&Quick";
    }
    return L"";
}

struct Wording {
    std::wstring instruction, content;
};

Wording WordingOf(const Question& q) {
    const std::wstring first = q.names.empty() ? std::wstring() : Quoted(q.names.front());
    Wording w;
    switch (q.kind) {
        case QuestionKind::Delete: {
            w.instruction = q.names.size() == 1
                                ? L"Delete " + first + L" from the calculator?"
                                : L"Delete these " + std::to_wstring(q.names.size()) +
                                      L" items from the calculator?";
            if (q.names.size() > 1) {
                for (std::size_t i = 0; i < q.names.size() && i < kNamesShown; ++i)
                    w.content += Wide(q.names[i]) + L"\n";
                if (q.names.size() > kNamesShown)
                    w.content +=
                        L"and " + std::to_wstring(q.names.size() - kNamesShown) + L" more\n";
                w.content += L"\n";
            }
            for (const std::string& folder : q.folders)
                w.content += Quoted(folder) + L" is a folder: everything in it is deleted too.\n";
            w.content += L"The calculator keeps no copy: what is deleted cannot be brought back.";
            break;
        }
        case QuestionKind::NameInUse:
            w.instruction = first + L" is already in this folder of the calculator.";
            w.content = L"The calculator keeps no copy of what is stored over.";
            break;
        case QuestionKind::PcNameInUse:
            w.instruction = first + L" is already in " + Wide(q.place) + L".";
            w.content = L"Replace the file on this computer with the calculator's object?";
            break;
        case QuestionKind::CancelJob:
            w.instruction = L"End " + first + L"?";
            w.content = L"What has arrived so far stays.";
            break;
        case QuestionKind::NameRefused:
            w.instruction = L"The calculator cannot store " + first + L".";
            w.content = Wide(q.reason);
            break;
        case QuestionKind::SetNamesInUse:
        case QuestionKind::QuickBackup:
        case QuestionKind::RestoreExisting: {
            // The question's own words: its first paragraph, then the rest.
            const std::wstring text = Wide(q.text);
            const std::size_t split = text.find(L"\n\n");
            w.instruction = text.substr(0, split);
            if (split != std::wstring::npos) w.content = text.substr(split + 2);
            break;
        }
    }
    return w;
}

}  // namespace

Choice AskQuestion(HINSTANCE instance, HWND owner, const Question& question) {
    if (question.kind == QuestionKind::NameRefused) {
        const Wording w = WordingOf(question);
        const std::optional<std::wstring> name =
            AskName(instance, owner, L"Another Name", w.instruction + L" " + w.content + L" Name:",
                    Wide(question.suggestion));
        if (!name) return Chosen(ChoiceKind::Cancel);
        return Chosen(ChoiceKind::UseName, false, Utf8(*name));
    }
    const Wording w = WordingOf(question);
    std::vector<TASKDIALOG_BUTTON> buttons;
    // Button ids: 100 + the choice's place in the question's list.
    constexpr int kFirstId = 100;
    std::vector<std::wstring> labels;
    for (std::size_t i = 0; i < question.choices.size(); ++i)
        labels.push_back(i < question.labels.size() ? L"&" + Wide(question.labels[i])
                                                    : ButtonText(question.choices[i]));
    for (std::size_t i = 0; i < question.choices.size(); ++i)
        buttons.push_back({kFirstId + static_cast<int>(i), labels[i].c_str()});
    const std::wstring forAll = L"Do the same for the next " + std::to_wstring(question.later) +
                                (question.later == 1 ? L" name in use" : L" names in use");

    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.hInstance = instance;
    config.dwFlags = TDF_POSITION_RELATIVE_TO_WINDOW | TDF_ALLOW_DIALOG_CANCELLATION;
    const std::wstring title = Wide(question.title);
    config.pszWindowTitle = question.title.empty() ? kTitle : title.c_str();
    config.pszMainIcon =
        question.kind == QuestionKind::CancelJob ? TD_INFORMATION_ICON : TD_WARNING_ICON;
    config.pszMainInstruction = w.instruction.c_str();
    config.pszContent = w.content.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = kFirstId;  // the safest
    if (question.later > 0) config.pszVerificationText = forAll.c_str();
    int pressed = 0;
    BOOL checked = FALSE;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, &checked)))
        return Chosen(ChoiceKind::Cancel);
    const int index = pressed - kFirstId;
    if (index < 0 || static_cast<std::size_t>(index) >= question.choices.size())
        return Chosen(question.choices.empty() ? ChoiceKind::Cancel : question.choices.front());
    return Chosen(question.choices[static_cast<std::size_t>(index)], checked != FALSE);
}

}  // namespace winui
