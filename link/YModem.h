#pragma once
// The calculator link: line access, the connection object, the directory model, the block
// format and the two transfer threads.
#include "Blocks.h"
#include "CalcObject.h"
#include "Commands.h"
#include "Line.h"
#include "Server.h"
#include "Transfer.h"
#include "TransferView.h"
#include "WaitingTransferView.h"
