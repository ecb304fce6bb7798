#pragma once
// "did you mean ls?" for a mistyped word.
#include <string>
#include <vector>

// The name nearest to `typed` by edits of one letter (the first of equals), when it is near
// enough to be a slip of the fingers; empty otherwise.
std::string NearestName(const std::string& typed, const std::vector<std::string>& names);
