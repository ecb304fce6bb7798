/*
 * Finds the known name closest to a mistyped word by comparing edit distances, with a limit that
 * depends on the word's length.
 */
#include "cli/NearestName.h"

#include <algorithm>
#include <numeric>

namespace {

// Letters to insert, delete or change to turn a into b.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    // One row of the distance table is enough: row[j] still holds the previous letter's value
    // until it is overwritten, and diagonal keeps the one before it.
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string NearestName(const std::string& typed, const std::vector<std::string>& names) {
    // Short words are near almost anything at two edits.
    const std::size_t nearEnough = typed.size() <= 4 ? 1 : 2;
    std::string nearest;
    // One past the limit, so "lss" finds "ls" at 1 edit, but "sl" does not at 2.
    std::size_t best = nearEnough + 1;
    for (const std::string& name : names) {
        const std::size_t d = EditDistance(typed, name);
        if (d < best) {
            best = d;
            nearest = name;
        }
    }
    return nearest;
}
