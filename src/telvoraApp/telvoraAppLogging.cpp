#include "telvoraAppLogging.h"

Q_LOGGING_CATEGORY(lcTelvoraApp, "telvora.app")
