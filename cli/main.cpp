#include <iostream>

#include "cli/Tool.h"
#include "session/LetGo.h"

int main(int argc, char** argv) {
    const int result =
        RunTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    // What the last operation owed the calculator ends before the program does.
    kalix::session::AwaitAllLetGo();
    return result;
}
