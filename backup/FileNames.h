#pragma once
// Calculator names as PC file names, both ways. A calculator name is up to 255 bytes of
// Latin-1 and may hold what no PC file name can: "/" or "\", control characters, the
// characters Windows refuses, a trailing dot or space, "." and "..", a device name such as
// CON. Such bytes become "%XX" (and "%" itself "%25"); the name is readable otherwise.
#include <optional>
#include <string>
#include <string_view>

namespace kalix::backup {

// The longest file name made, in bytes of UTF-8: what Linux, Windows and macOS all take.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The PC file name (UTF-8) of a calculator name. A name whose mapped form is longer than
// kMaxFileNameBytes is cut and given a hash of the whole name: distinct names stay distinct,
// and the manifest keeps the original.
std::string FileNameOf(std::string_view calcName);

// The calculator name (Latin-1) a PC file name stands for: FileNameOf's inverse, also the
// plain name of a file FileNameOf did not make. Nothing for a cut long name, or a name that
// has characters outside Latin-1.
std::optional<std::string> CalcNameOf(std::string_view fileName);

}  // namespace kalix::backup
