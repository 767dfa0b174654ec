#include "huxappLogging.h"

Q_LOGGING_CATEGORY(lcHuxApp, "hux.app")
