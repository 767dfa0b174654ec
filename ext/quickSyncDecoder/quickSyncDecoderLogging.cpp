#include "quickSyncDecoderLogging.h"

Q_LOGGING_CATEGORY(lcQuickSync, "telvora.quicksync")
