#include "huxDecoderPluginLogging.h"

Q_LOGGING_CATEGORY(lcDecoderPlugin, "telvora.decoderplugin")
