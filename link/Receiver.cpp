#include "YModem.h"
