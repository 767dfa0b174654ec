#include "huxsqlLogging.h"

Q_LOGGING_CATEGORY(lcHuxSql, "hux.sql")
