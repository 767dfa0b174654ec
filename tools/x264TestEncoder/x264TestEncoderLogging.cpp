#include "x264TestEncoderLogging.h"

Q_LOGGING_CATEGORY(lcX264TestEncoder, "telvora.x264TestEncoder")
