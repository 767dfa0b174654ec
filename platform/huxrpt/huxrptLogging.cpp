#include "huxrptLogging.h"

Q_LOGGING_CATEGORY(lcHuxRpt, "hux.rpt")
