#pragma once
// The calculator link: line access, the connection object, the directory model, the block
// format and the two transfer directions.
#include "link/Blocks.h"
#include "link/CalcObject.h"
#include "link/Commands.h"
#include "link/Line.h"
#include "link/Server.h"
#include "link/Transfer.h"

namespace kalix {}  // namespace kalix
