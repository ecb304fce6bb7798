/*
 * Reads a file byte for byte through a binary stream buffer.
 */
#include "tests/common/TestFiles.h"

#include <fstream>
#include <sstream>

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}
