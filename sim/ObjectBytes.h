#pragma once
// The bytes of an object as the PC fetches it: an 8-byte header, the type code (16-bit
// little-endian), then the body.
#include <string>

namespace sim {

std::string ObjectBytes(unsigned typeCode, const std::string& body);

// The type code an object's bytes announce, or kStringType for bytes without the header.
unsigned TypeOfBytes(const std::string& bytes);

}  // namespace sim
