// The properties of the selection: names, total size, the time the line needs for them.
#include "winui/Dialogs.h"
#include "winui/Resource.h"

namespace winui {
namespace {

// Borrowed pointers to ShowPropertiesDialog's arguments. They hold because the modal call returns
// only after the dialog has ended, and the procedure reads them just once, in WM_INITDIALOG.
struct PropertiesData {
    const std::vector<std::wstring>* names;
    const std::wstring* size;
    const std::wstring* time;
};

INT_PTR CALLBACK PropertiesProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_INITDIALOG: {
            const auto* data = reinterpret_cast<const PropertiesData*>(l);
            // The list box gets one row per name, in the caller's order unless the template sorts
            // it.
            for (const std::wstring& name : *data->names)
                SendDlgItemMessageW(dialog, IDC_NAMES, LB_ADDSTRING, 0,
                                    reinterpret_cast<LPARAM>(name.c_str()));
            SetDlgItemTextW(dialog, IDC_TOTAL_SIZE, data->size->c_str());
            SetDlgItemTextW(dialog, IDC_TIME, data->time->c_str());
            return TRUE;
        }
        case WM_COMMAND:
            // Both buttons, and Esc, which arrives as IDCANCEL, end the dialog alike: there is
            // nothing to accept or refuse, and the caller ignores the result.
            if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) EndDialog(dialog, IDOK);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void ShowPropertiesDialog(HINSTANCE instance, HWND owner, const std::vector<std::wstring>& names,
                          const std::wstring& size, const std::wstring& time) {
    PropertiesData data{&names, &size, &time};
    DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_PROPERTIES), owner, PropertiesProcedure,
                    reinterpret_cast<LPARAM>(&data));
}

}  // namespace winui
