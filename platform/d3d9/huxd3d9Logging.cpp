#include "huxd3d9Logging.h"

Q_LOGGING_CATEGORY(lcHuxD3D9, "hux.d3d9")

HRESULT huxD3D9InvalidCall(const char *call, const char *reason)
{
    qCWarning(lcHuxD3D9, "%s: %s", call, reason);
    return D3DERR_INVALIDCALL;
}
