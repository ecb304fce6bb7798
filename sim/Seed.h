#pragma once
#include "sim/VirtualCalculator.h"

namespace sim {

// HOME with demo content: nested directories, programs, code objects and other objects of a
// few bytes to a few KiB, with names in mixed case. The same every time.
Entry SeedHome();

// An object as the PC fetches it: an 8-byte header, the type code (16-bit little-endian), then
// the body.
std::string ObjectBytes(unsigned typeCode, const std::string& body);

// The type code an object's bytes announce, or kStringType for bytes without the header.
unsigned TypeOfBytes(const std::string& bytes);

}  // namespace sim
