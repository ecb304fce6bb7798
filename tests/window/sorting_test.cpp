// The order both windows' lists show a folder's rows in.
#include "window/Sorting.h"

#include <gtest/gtest.h>

namespace {

using namespace kalix::window;
using kalix::session::Entry;
using kalix::session::EntryKind;

// Both names get the same bytes, so the rows sort alike whichever of the two is compared.
Entry Row(std::string name, EntryKind kind, std::int64_t size) {
    Entry entry;
    entry.calcName = name;
    entry.displayName = name;
    entry.kind = kind;
    entry.size = size;
    return entry;
}

// SortedRows gives row indices and leaves the listing as it is. This turns them into names, so
// that a failed comparison can be read.
std::vector<std::string> Names(const kalix::session::Listing& rows,
                               const std::vector<std::size_t>& order) {
    std::vector<std::string> names;
    for (const std::size_t row : order) names.push_back(rows[row].calcName);
    return names;
}

TEST(Sorting, FoldersFirstThenNaturalOrderWithoutCaseWhicheverWayAColumnRuns) {
    const kalix::session::Listing rows = {
        Row("b10", EntryKind::Program, 50), Row("GAMES", EntryKind::Directory, 0),
        Row("B2", EntryKind::Other, 50),    Row("\xE9t\xE9", EntryKind::Other, 7),  // été
        Row("\xC9ta", EntryKind::Other, 9),                                         // Éta
        Row("a", EntryKind::Directory, 0),
    };
    EXPECT_EQ(Names(rows, SortedRows(rows, std::nullopt, false)),
              (std::vector<std::string>{"b10", "GAMES", "B2", "\xE9t\xE9", "\xC9ta", "a"}))
        << "without a column, the calculator's order";
    // B2 stands before b10 because 2 is less than 10. \xC9ta stands before \xE9t\xE9 because the
    // first two letters match without case and 'a' comes before \xE9.
    EXPECT_EQ(Names(rows, SortedRows(rows, SortColumn::Name, false)),
              (std::vector<std::string>{"a", "GAMES", "B2", "b10", "\xC9ta", "\xE9t\xE9"}));
    // Running the column backwards turns the order round within the folders and within the files,
    // but the folders stay in front.
    EXPECT_EQ(Names(rows, SortedRows(rows, SortColumn::Name, true)),
              (std::vector<std::string>{"GAMES", "a", "\xE9t\xE9", "\xC9ta", "b10", "B2"}));
    // Equal sizes stand by name, whichever way the sizes run.
    EXPECT_EQ(Names(rows, SortedRows(rows, SortColumn::Size, true)),
              (std::vector<std::string>{"a", "GAMES", "B2", "b10", "\xC9ta", "\xE9t\xE9"}));
}

TEST(Sorting, NamesCompareByTheValueOfTheirDigitsAndOnlyThenByCase) {
    const struct {
        const char* a;
        const char* b;
        // The sign expected, where 0 marks a pair whose order is left open but which must not
        // compare equal: A02 and A2 have the same value and still need a fixed order.
        int order;
    } cases[] = {
        {"A2", "A10", -1},  {"A02", "A2", 0}, {"abc", "ABD", -1},
        {"Abc", "abc", -1},  // only case differs: by the bytes, one order all the same
        {"A", "A1", -1},
    };
    for (const auto& c : cases) {
        // The result is compared with -1 itself, so CompareNaturally must return exactly that and
        // not just a negative number.
        const int order = CompareNaturally(c.a, c.b);
        if (c.order == 0)
            EXPECT_NE(order, 0) << c.a << " " << c.b << ": some order, never equal";
        else
            EXPECT_EQ(order, c.order) << c.a << " " << c.b;
    }
}

}  // namespace
