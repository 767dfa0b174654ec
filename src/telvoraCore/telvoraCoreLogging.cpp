#include "telvoraCoreLogging.h"

Q_LOGGING_CATEGORY(lcTelvoraCore, "telvora.core")
