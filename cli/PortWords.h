#pragma once
// How the help speaks of serial ports on this system: Linux names a port by its device file,
// Windows by its COM name, and each has its own ways to find and free one.
#include <string>

struct PortWords {
    std::string example;        // a port as -p takes it
    std::string labelsExample;  // a --labels line
    std::string naming;         // the lines naming the calculators of -p all, ending "prints"
    std::string notes;          // where the ports are listed, drivers, ports held elsewhere
};

const PortWords& ThisSystemsPortWords();
