#include "lower.h"

#include "../upper/upper.h" // by relative path: the arrow back up
