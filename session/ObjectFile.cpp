/*
 * Judges by length alone whether a PC file can be an object: 9 bytes pass, 8 bring back the
 * sentence saying why not.
 */
#include "session/ObjectFile.h"

namespace kalix::session {

std::optional<std::string> WhyNotAnObject(const std::string& fileName, std::uintmax_t bytes) {
    if (bytes >= kObjectHeadBytes) return std::nullopt;
    return "The file " + fileName + " holds " + std::to_string(bytes) +
           (bytes == 1 ? " byte" : " bytes") +
           ", fewer than the 9-byte head every calculator object starts with: it is no "
           "calculator object";
}

}  // namespace kalix::session
