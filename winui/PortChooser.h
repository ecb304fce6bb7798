#pragma once
// Which calculators a class-set job goes to: every serial port of the machine and the window's
// own, each with the name it goes by, ticked as they were the last time; a port the list does
// not show (a link, a port not plugged in yet) can be typed and added. The ports chosen are
// remembered under HKEY_CURRENT_USER for the next time.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "session/Seats.h"

namespace winui {

// The chosen seats, in the list's order; nothing when cancelled or none was ticked.
std::optional<std::vector<kalix::session::Seat>> ChoosePorts(HINSTANCE instance, HWND owner,
                                                             const std::string& ownPort);

}  // namespace winui
