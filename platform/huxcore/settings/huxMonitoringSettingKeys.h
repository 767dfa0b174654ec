#pragma once

#include "huxSettings.h"

// The broker's monitoring endpoint, in a header of its own: only the broker
// reads these.
namespace huxSettings {
namespace Telvora {
// Where the broker answers health checks (/healthz) and metrics requests
// (/metrics) over HTTP: an address in the forms of listenAddress
// ("127.0.0.1" by default: this host alone), and a port (3480 by default; 0
// picks a free one, "off" serves none).
HUXCORE_EXPORT extern const Setting monitoringAddress;
HUXCORE_EXPORT extern const Setting monitoringPort;
} // namespace Telvora
} // namespace huxSettings
