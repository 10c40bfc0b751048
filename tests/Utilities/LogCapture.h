#pragma once
// Moved: the one log capture is tests/Support/LogCapture.h. This include
// stays only for tests written before the move.
#include "tests/Support/LogCapture.h"
