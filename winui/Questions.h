#pragma once
// The window core's questions as the platform's own task dialogs: a button for each choice, the
// safest first and the default, and "for all" as the dialog's check box.
#include <windows.h>

#include "window/Question.h"

namespace winui {

kalix::window::Choice AskQuestion(HINSTANCE instance, HWND owner,
                                  const kalix::window::Question& question);

}  // namespace winui
