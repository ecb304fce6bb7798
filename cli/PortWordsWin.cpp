/*
 * Supplies the help's wording about serial ports where they carry COM names.
 */
#include "cli/PortWords.h"

const PortWords& ThisSystemsPortWords() {
    // Built once, on first use; the reference stays valid afterwards. The naming text ends in
    // "prints" and a newline, so what follows it starts a line.
    static const PortWords words{
        "COM3", "COM5 seat 7",
        "its port, or by its name in the --labels file; every line it prints\n",
        R"words(Ports: Device Manager lists the COM ports under "Ports (COM & LPT)"; a USB serial
adapter appears there once its maker's driver is installed (FTDI, Prolific, CH340...),
and its Properties, Port Settings, Advanced, change its COM number. A port that another
program holds (a terminal, another tethra, a modem or sync tool) cannot be opened until
that program lets it go; "tethra doctor" checks the line step by step.
)words"};
    return words;
}
