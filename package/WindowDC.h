#pragma once

#include "package/ScopedWin.h"
