#include "huxD3D9InvalidCall.h"

#include "huxd3d9Logging.h"

HRESULT huxD3D9InvalidCall(const char *call, const char *reason)
{
    qCWarning(lcHuxD3D9, "%s: %s", call, reason);
    return D3DERR_INVALIDCALL;
}
