#include "cuvidFrameDecoderLogging.h"

Q_LOGGING_CATEGORY(lcCuvid, "telvora.cuvid")
