// Windows has no FUSE: the calculator cannot be a folder there.
#include "cli/MountCommand.h"
#include "session/Error.h"

namespace {

[[noreturn]] void NotHere() {
    throw kalix::session::Error(kalix::session::ErrorKind::Other,
                                "Mounting the calculator as a folder is not available on Windows; "
                                "use get and put, or the window",
                                false);
}

}  // namespace

int MountCalculator(ToolSession&, const CommandArguments&) {
    NotHere();
}

int UnmountCalculator(const CommandArguments&, std::ostream&) {
    NotHere();
}
