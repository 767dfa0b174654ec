#pragma once

#include "base.h"
#include <vector> // outside the tree: no arrow

struct Lower
{
    std::vector<Base> bases;
};
