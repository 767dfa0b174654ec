#include "telvoraClientLogging.h"

Q_LOGGING_CATEGORY(lcTelvoraClient, "telvora.client")
