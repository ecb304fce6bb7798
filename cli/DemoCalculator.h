#pragma once
// The virtual calculator behind --demo, served inside this process for as long as it lives.
#include <memory>
#include <string>

class DemoCalculator {
  public:
    virtual ~DemoCalculator() = default;
    virtual const std::string& Port() const = 0;  // the line to open
};

// Raises std::runtime_error where the system has no terminal to serve it on.
std::unique_ptr<DemoCalculator> StartDemoCalculator();
