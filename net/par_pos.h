#pragma once
// The uv position of the tangent-matching code lives with the value types.
#include "containers/par_pos.h"
