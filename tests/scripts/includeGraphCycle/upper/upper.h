#pragma once

#include "base.h"
#include "lower.h" // by file name, as the libraries include

struct Upper
{
    Lower lower;
};
