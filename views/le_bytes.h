#pragma once
// The little-endian record fields live with the plain record code.
#include "views/core/le_bytes.h"
