#pragma once
// The refusal of a backup that was cut short: its own type, so that a front end can say how
// to take it anyway.
#include <string>

#include "link/Line.h"

namespace kalix::backup {

// A restore or a verify of a backup whose manifest is not marked complete, when a partial
// backup was not accepted.
class TIncompleteBackup : public Exception {
  public:
    explicit TIncompleteBackup(const std::string& text) : Exception(ErrorText(text), text) {}
};

}  // namespace kalix::backup
