#include "huxguiLogging.h"

Q_LOGGING_CATEGORY(lcHuxGui, "hux.gui")
