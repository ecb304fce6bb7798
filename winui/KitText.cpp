/*
 * Turns session errors into text for message boxes and the status bar.
 */
#include "winui/KitText.h"

#include "winui/WideText.h"

namespace winui {

std::wstring FinishedText(std::wstring text) {
    // A closing bracket sorts before the full stop, so a framed error gets none added.
    if (!text.empty() && text.back() > L'.') text += L'.';
    return text;
}

std::wstring ErrorText(const kalix::session::Error& error) {
    const std::wstring text = Wide(error.Text());
    return FinishedText(error.Framed() ? L"Error (" + text + L")" : text);
}

std::wstring ShortErrorText(const kalix::session::Error& error) {
    std::wstring text = Wide(error.Text());
    // Without a line break the search gives npos, which keeps the whole text.
    text = text.substr(0, text.find_first_of(L"\r\n"));
    while (!text.empty() && text.back() == L' ') text.pop_back();
    return text;
}

}  // namespace winui
