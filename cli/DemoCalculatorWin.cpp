#include <stdexcept>

#include "cli/DemoCalculator.h"

// The virtual calculator serves its side on a pseudo-terminal, which Windows does not have.
std::unique_ptr<DemoCalculator> StartDemoCalculator() {
    throw std::runtime_error(
        "--demo is not available on Windows: the virtual calculator needs a pseudo-terminal. "
        "Run tethra-sim on Linux instead.");
}
