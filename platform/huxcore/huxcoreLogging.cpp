#include "huxcoreLogging.h"

Q_LOGGING_CATEGORY(lcHuxCore, "hux.core")
