#pragma once
// The order the object list shows a folder's rows in, the same in every view and locale.
#include <cstddef>
#include <optional>
#include <vector>

#include "session/Entry.h"

namespace kalix::window {

enum class SortColumn { Name, Size, Type };

// Calculator names (Latin-1) in natural order: runs of digits by their value (A2 before A10),
// the rest without regard to case; names that differ only in case by their bytes.
int CompareNaturally(const std::string& a, const std::string& b);
// Whether `a` stands before `b`: folders first whichever way the column runs, equal keys by
// name.
bool SortsBefore(const session::Entry& a, const session::Entry& b, SortColumn column,
                 bool descending);
// The rows' indexes in the order shown; without a column, the calculator's own order.
std::vector<std::size_t> SortedRows(const session::Listing& rows, std::optional<SortColumn> column,
                                    bool descending);

}  // namespace kalix::window
