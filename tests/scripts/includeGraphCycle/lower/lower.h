#pragma once

#include <base.h> // a file of the tree in angle brackets: an arrow all the same
#include <vector> // outside the tree: no arrow

struct Lower
{
    std::vector<Base> bases;
};
