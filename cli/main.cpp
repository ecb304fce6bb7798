/*
 * Hands the arguments after the program name to RunTool and returns its status.
 */
#include <iostream>

#include "cli/Tool.h"

int main(int argc, char** argv) {
    return RunTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
