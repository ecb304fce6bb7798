/*
 * Compares two byte strings through views, copying neither: first the shared prefix, then the
 * longer one's tail.
 */
#include "session/ReadBack.h"

#include <algorithm>

namespace kalix::session {

bool StoredAsSent(std::string_view sent, std::string_view fetched) {
    const std::size_t common = std::min(sent.size(), fetched.size());
    if (sent.substr(0, common) != fetched.substr(0, common)) return false;
    // Equal sizes leave this empty, and all_of over nothing is true.
    const std::string_view beyond = (sent.size() > common ? sent : fetched).substr(common);
    return std::all_of(beyond.begin(), beyond.end(), [](char c) { return c == '\0'; });
}

}  // namespace kalix::session
