/*
 * Puts a folder's rows into the order a list shows. SortedRows sorts indexes and leaves the
 * listing itself alone; SortsBefore compares two rows for it and takes the order of names from
 * CompareNaturally, which walks both strings side by side, digit runs against digit runs and other
 * characters one by one. Nothing here asks the locale.
 */
#include "window/Sorting.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace kalix::window {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Latin-1 without case: A-Z and À-Þ (but ×) as their small letters.
unsigned char Folded(char c) {
    const auto u = static_cast<unsigned char>(c);
    // 0xD7 is the multiplication sign in the middle of the capitals. ß (0xDF) and ÿ (0xFF) lie
    // outside the range and stay as they are.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
        return static_cast<unsigned char>(u + 0x20);
    return u;
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

int CompareNaturally(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            const std::string_view da = WithoutLeadingZeros(std::string_view(a).substr(i, ei - i));
            const std::string_view db = WithoutLeadingZeros(std::string_view(b).substr(j, ej - j));
            // Without leading zeros the longer run is the larger number, so nothing is converted
            // and no length can overflow: 2 against 10 is one digit against two, giving -1.
            if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
            if (const int c = da.compare(db)) return Sign(c);
            i = ei;
            j = ej;
            continue;
        }
        if (Folded(a[i]) != Folded(b[j])) return Folded(a[i]) < Folded(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    // A01 and A1 also get here, equal by value; by bytes A01 comes first.
    return Sign(a.compare(b));  // only case tells them apart: one order all the same
}

bool SortsBefore(const session::Entry& a, const session::Entry& b, SortColumn column,
                 bool descending) {
    if (a.IsDirectory() != b.IsDirectory()) return a.IsDirectory();
    const int byName = CompareNaturally(a.calcName, b.calcName);
    int key = byName;
    if (column == SortColumn::Size) key = a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
    if (column == SortColumn::Type)
        key = Sign(std::string_view(session::KindName(a.kind)).compare(session::KindName(b.kind)));
    // Equal keys go by name upwards, even when descending.
    if (key == 0) return byName < 0;
    return descending ? key > 0 : key < 0;
}

std::vector<std::size_t> SortedRows(const session::Listing& rows, std::optional<SortColumn> column,
                                    bool descending) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (!column) return order;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        return SortsBefore(rows[i], rows[j], *column, descending);
    });
    return order;
}

}  // namespace kalix::window
