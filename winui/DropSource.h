#pragma once
// The drag source of the window's drags out: a copy, ended by releasing the button that
// started it, cancelled by Escape.
#include <windows.h>

#include <oleidl.h>

namespace winui {

// A new drop source, with the one reference the caller holds.
IDropSource* NewDropSource();

}  // namespace winui
