#include "huxAbstractDatabaseHandle.h"

huxAbstractDatabaseHandle::~huxAbstractDatabaseHandle() = default;
