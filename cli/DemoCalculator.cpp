/*
 * Hides the virtual calculator behind DemoCalculator; the returned object holds it by value, so
 * both end together.
 */
#include "cli/DemoCalculator.h"

#include "sim/VirtualCalculator.h"

namespace {

class PseudoTerminalCalculator : public DemoCalculator {
  public:
    const std::string& Port() const override { return calculator_.TerminalPath(); }

  private:
    sim::VirtualCalculator calculator_;
};

}  // namespace

std::unique_ptr<DemoCalculator> StartDemoCalculator() {
    return std::make_unique<PseudoTerminalCalculator>();
}
