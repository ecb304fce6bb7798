#pragma once
// The selected objects of the window core's shown folder as a data object for a drag out or
// the clipboard: names and sizes at once, each object's bytes read through the core's session
// only when the drop or the paste asks for them. Folders stay behind (a folder is copied out
// with Copy to Folder).
#include <functional>

#include "window/WindowCore.h"
#include "winui/ObjectDataObject.h"

namespace winui {

// The session to read through, or null once the window has closed it.
using SessionSource = std::function<kalix::session::Session*()>;
// A read that failed for a reason the user is to hear of (not a cancel).
using ReadFailed = std::function<void(const kalix::session::Error&)>;

// Null when the selection holds no object.
IDataObject* NewSelectionDataObject(const kalix::window::WindowCore& core, SessionSource session,
                                    ReadFailed failed);

}  // namespace winui
