// get, put, rm, mv.
#include "CliContext.h"

int RunTransferCommand(CliContext&, const std::string&, const std::vector<std::string>&) {
    return -1;
}
