/*
 * Asks the user which serial ports to use and turns the ticked ones into seats. ChoosePorts fills
 * a Choosing on its stack from the ports found, the ports stored in the registry and the caller's
 * own port, then runs a modal dialog whose Procedure edits that same object. OK copies the ticked
 * rows to `chosen`, and the dialog closes with IDOK once WhyNotThesePorts has no objection. The
 * choice is then stored for the next call and passed to SeatsOf. Row n of the list view stands for
 * ports[n], so the two must grow together and keep one order.
 */
#include "winui/PortChooser.h"

#include <commctrl.h>

#include <algorithm>
#include <sstream>

#include "session/Error.h"
#include "session/Vocabulary.h"
#include "window/ClassSetPorts.h"
#include "winui/KitText.h"
#include "winui/Resource.h"
#include "winui/WideText.h"

namespace winui {
namespace {

namespace session = kalix::session;

constexpr const wchar_t* kClassSetKey = L"Software\\Corvane\\Ferrow Tethra kit\\ClassSet";
constexpr const wchar_t* kPortsValue = L"Ports";

std::vector<std::string> LastPorts() {
    wchar_t text[4096] = L"";
    DWORD bytes = sizeof text;
    // A missing value, one of another type or one too long for the buffer all read as "no ports",
    // the same as a first run.
    if (RegGetValueW(HKEY_CURRENT_USER, kClassSetKey, kPortsValue, RRF_RT_REG_SZ, nullptr, text,
                     &bytes) != ERROR_SUCCESS)
        return {};
    std::vector<std::string> ports;
    std::istringstream list(Utf8(text));
    // Empty pieces are dropped, so "COM3;;COM5;" gives COM3 and COM5.
    for (std::string port; std::getline(list, port, ';');)
        if (!port.empty()) ports.push_back(port);
    return ports;
}

void RememberPorts(const std::vector<std::string>& ports) {
    std::wstring text;
    for (const std::string& port : ports) text += (text.empty() ? L"" : L";") + Wide(port);
    // The registry wants the size in bytes with the closing null: "COM3;COM5" is 9 characters, so
    // (9 + 1) * 2 = 20 bytes.
    RegSetKeyValueW(HKEY_CURRENT_USER, kClassSetKey, kPortsValue, REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Shared by ChoosePorts and Procedure: `ports` are the rows in order, `ticked` only sets the first
// check marks, and `chosen` is filled on OK.
struct Choosing {
    std::vector<std::string> ports;
    std::vector<std::string> ticked;
    std::vector<std::string> chosen;
};

// Windows port names ignore case.
std::string Upper(std::string port) {
    // The unsigned char parameter matters: toupper is undefined for negative char values other
    // than EOF.
    std::ranges::transform(port, port.begin(), [](unsigned char c) { return std::toupper(c); });
    return port;
}

void AddRow(HWND list, const std::string& port, bool ticked) {
    const session::SeatLabels labels;
    const std::wstring name = Wide(port), label = Wide(labels.LabelOf(port, ""));
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // Inserting at the current count appends the row, which keeps row numbers equal to indexes in
    // `ports`.
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<wchar_t*>(name.c_str());
    const int row = ListView_InsertItem(list, &item);
    ListView_SetItemText(list, row, 1, const_cast<wchar_t*>(label.c_str()));
    ListView_SetCheckState(list, row, ticked);
}

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, l);
        auto* choosing = reinterpret_cast<Choosing*>(l);
        const HWND list = GetDlgItem(dialog, IDC_PORT_LIST);
        // The check box style has to be on before the rows go in, because AddRow sets each row's
        // check state as it inserts it.
        ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
        const wchar_t* titles[] = {L"Port", L"Calculator"};
        for (int i = 0; i < 2; ++i) {
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.pszText = const_cast<wchar_t*>(titles[i]);
            column.cx = i == 0 ? 110 : 180;
            ListView_InsertColumn(list, i, &column);
        }
        for (const std::string& port : choosing->ports)
            AddRow(list, port, std::ranges::find(choosing->ticked, port) != choosing->ticked.end());
        return TRUE;
    }
    // Null until WM_INITDIALOG has stored the pointer; messages that come earlier get the default
    // handling.
    auto* choosing = reinterpret_cast<Choosing*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!choosing || message != WM_COMMAND) return FALSE;
    const HWND list = GetDlgItem(dialog, IDC_PORT_LIST);
    switch (LOWORD(w)) {
        case IDC_PORT_ADD: {
            wchar_t typed[MAX_PATH] = L"";
            GetDlgItemTextW(dialog, IDC_PORT_EDIT, typed, MAX_PATH);
            std::string port = Upper(Utf8(typed));
            // Spaces inside the name go too, so "com 7" becomes "COM7"; if nothing is left, the
            // button does nothing.
            std::erase_if(port, [](unsigned char c) { return std::isspace(c); });
            if (port.empty()) return TRUE;
            if (std::ranges::find(choosing->ports, port) == choosing->ports.end()) {
                choosing->ports.push_back(port);
                AddRow(list, port, true);
            } else {
                // A port already listed gets its row ticked instead of a second row.
                const auto row = std::ranges::find(choosing->ports, port) - choosing->ports.begin();
                ListView_SetCheckState(list, static_cast<int>(row), TRUE);
            }
            SetDlgItemTextW(dialog, IDC_PORT_EDIT, L"");
            return TRUE;
        }
        case IDOK:
            // OK can be pressed again after a refusal, so the ticks of the earlier attempt must
            // not stay in the list.
            choosing->chosen.clear();
            for (std::size_t row = 0; row < choosing->ports.size(); ++row)
                if (ListView_GetCheckState(list, static_cast<int>(row)))
                    choosing->chosen.push_back(choosing->ports[row]);
            if (const std::string why = kalix::window::WhyNotThesePorts(choosing->chosen);
                !why.empty()) {
                // The dialog stays open with its ticks, so the user can correct the set.
                MessageBoxW(dialog, Wide(why).c_str(), kTitle, MB_ICONINFORMATION);
                return TRUE;
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

std::optional<std::vector<session::Seat>> ChoosePorts(HINSTANCE instance, HWND owner,
                                                      const std::string& ownPort) {
    Choosing choosing;
    choosing.ticked = LastPorts();
    for (std::string port : session::PortsToProbe(session::ListCommPorts())) {
        port = Upper(port);
        if (std::ranges::find(choosing.ports, port) == choosing.ports.end())
            choosing.ports.push_back(port);
    }
    // The window's own calculator is one of the set, and so is every port chosen last time.
    std::vector<std::string> extra = choosing.ticked;
    if (!ownPort.empty()) extra.push_back(Upper(ownPort));
    // With COM3 and COM4 found, COM9 ticked last time and "com4" as the own port, the list becomes
    // COM3, COM4, COM9.
    for (const std::string& port : extra)
        if (std::ranges::find(choosing.ports, port) == choosing.ports.end())
            choosing.ports.push_back(port);
    // The first time, the window's own calculator is ticked.
    if (choosing.ticked.empty() && !ownPort.empty()) choosing.ticked.push_back(Upper(ownPort));
    // The call returns only when the dialog has ended, so Procedure can work on this local object.
    if (DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_PORTS), owner, Procedure,
                        reinterpret_cast<LPARAM>(&choosing)) != IDOK)
        return std::nullopt;
    // Stored before the seats are made, so the choice is kept even if SeatsOf throws.
    RememberPorts(choosing.chosen);
    try {
        return session::SeatsOf(choosing.chosen, session::SeatLabels());
    } catch (const session::Error& error) {
        MessageBoxW(owner, Wide(error.Text()).c_str(), kTitle, MB_ICONERROR | MB_OK);
        return std::nullopt;
    }
}

}  // namespace winui
