#include "huxNetApiStatusNames.h"

#include "huxNetApiBackend.h"

QString netApiStatusName(quint32 status)
{
    using namespace huxNetApi;
    switch (status) {
    case NERR_Success:
        return QStringLiteral("NERR_Success");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("ERROR_ACCESS_DENIED");
    case ERROR_NOT_ENOUGH_MEMORY:
        return QStringLiteral("ERROR_NOT_ENOUGH_MEMORY");
    case ERROR_NOT_SUPPORTED:
        return QStringLiteral("ERROR_NOT_SUPPORTED");
    case ERROR_BAD_NETPATH:
        return QStringLiteral("ERROR_BAD_NETPATH");
    case ERROR_INVALID_NAME:
        return QStringLiteral("ERROR_INVALID_NAME");
    case ERROR_INVALID_LEVEL:
        return QStringLiteral("ERROR_INVALID_LEVEL");
    case ERROR_MORE_DATA:
        return QStringLiteral("ERROR_MORE_DATA");
    case ERROR_NO_SUCH_ALIAS:
        return QStringLiteral("ERROR_NO_SUCH_ALIAS");
    case NERR_InternalError:
        return QStringLiteral("NERR_InternalError");
    case NERR_GroupNotFound:
        return QStringLiteral("NERR_GroupNotFound");
    case NERR_UserNotFound:
        return QStringLiteral("NERR_UserNotFound");
    case NERR_InvalidComputer:
        return QStringLiteral("NERR_InvalidComputer");
    case NERR_DCNotFound:
        return QStringLiteral("NERR_DCNotFound");
    default:
        return QStringLiteral("[%1]").arg(status);
    }
}
