#include "telvoraClientD3DViewLogging.h"

Q_LOGGING_CATEGORY(lcTelvoraClientD3DView, "telvora.client.d3d9")
