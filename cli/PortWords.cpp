/*
 * Supplies the help's wording about serial ports for a system with /dev device files.
 */
#include "cli/PortWords.h"

const PortWords& ThisSystemsPortWords() {
    // Built at the first call and kept until the program ends, so callers may hold the reference.
    static const PortWords words{
        "/dev/ttyUSB0", "/dev/ttyUSB3 seat 7",
        "the name of its adapter's USB position (/dev/serial/by-path) where\nthere is one, else by "
        "its port, or by its name in the --labels file; every line it prints\n",
        R"words(Ports: a USB serial adapter shows as /dev/ttyUSB0 or /dev/ttyACM0 once plugged in;
opening it needs membership of the dialout group, and a new login after joining it;
"tethra doctor" checks the line step by step.
)words"};
    return words;
}
