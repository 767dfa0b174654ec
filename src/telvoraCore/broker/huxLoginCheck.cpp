#include "huxLoginCheck.h"

huxLoginCheck::~huxLoginCheck() = default;
