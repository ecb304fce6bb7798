// A name typed by the user: a new folder's.
#include "winui/Dialogs.h"
#include "winui/Resource.h"

namespace winui {
namespace {

// Shared by AskName and the dialog procedure: `text` carries the initial name in and the typed
// name out.
struct NameData {
    std::wstring caption, prompt, text;
};

INT_PTR CALLBACK NameProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, l);
        auto* data = reinterpret_cast<NameData*>(l);
        SetWindowTextW(dialog, data->caption.c_str());
        SetDlgItemTextW(dialog, IDC_NAME_PROMPT, data->prompt.c_str());
        SetDlgItemTextW(dialog, IDC_NAME_EDIT, data->text.c_str());
        SendDlgItemMessageW(dialog, IDC_NAME_EDIT, EM_SETSEL, 0, -1);
        return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG find no pointer stored yet, hence the null test
    // below.
    auto* data = reinterpret_cast<NameData*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_COMMAND && data) {
        if (LOWORD(w) == IDOK) {
            const int length = GetWindowTextLengthW(GetDlgItem(dialog, IDC_NAME_EDIT));
            // Room for the terminator that GetDlgItemTextW writes, cut off again afterwards:
            // "Docs" needs 5 characters and ends up with 4.
            data->text.assign(static_cast<std::size_t>(length) + 1, L'\0');
            GetDlgItemTextW(dialog, IDC_NAME_EDIT, data->text.data(), length + 1);
            data->text.resize(static_cast<std::size_t>(length));
            EndDialog(dialog, IDOK);
        } else if (LOWORD(w) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// The call is modal, so `data` on this stack outlives the dialog that points to it. Cancelling and
// a dialog that could not be created both give nullopt, while OK on an empty box gives an empty
// string.
std::optional<std::wstring> AskName(HINSTANCE instance, HWND owner, const std::wstring& caption,
                                    const std::wstring& prompt, const std::wstring& initial) {
    NameData data{caption, prompt, initial};
    if (DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_NAME), owner, NameProcedure,
                        reinterpret_cast<LPARAM>(&data)) != IDOK)
        return std::nullopt;
    return data.text;
}

}  // namespace winui
