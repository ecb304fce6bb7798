#pragma once
// Whether an object fetched back after a put is the file that was sent. The calculator keeps
// what the blocks carried up to the object's own end: the 0x00 fill of the last block (and so
// any 0x00 bytes the file itself ends with) is not kept. A get brings the listed size and a few
// bytes more, which the calculator fills with 0x00 where the object is shorter. So the bytes the
// two have in common must be equal, and whatever one has beyond the other must be 0x00.
#include <string_view>

namespace kalix::session {

bool StoredAsSent(std::string_view sent, std::string_view fetched);

}  // namespace kalix::session
