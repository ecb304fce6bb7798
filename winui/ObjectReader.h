#pragma once
// One calculator object's bytes, read through the session while the caller waits. For the
// shell's calls into a data object, which want the bytes before they return: the window's
// messages (the session's deliveries among them) go on being handled meanwhile.
#include <optional>
#include <string>

#include "session/Session.h"

namespace winui {

// The object's bytes; nothing when the read failed (`failure` then says why) or the program is
// quitting. The file it lands in on the way is removed again.
std::optional<std::string> ReadObjectWaiting(kalix::session::Session& session,
                                             const kalix::session::Folder& folder,
                                             const std::string& calcName,
                                             std::optional<kalix::session::Error>& failure);

}  // namespace winui
