#include "quickSyncStatus.h"

#include "quickSyncDecoderLogging.h"

#include <iterator>

namespace {

// indexed by -status
const char *const statusTexts[] = {
    "No error.",
    "Unknown error:",
    "Null pointer.  Check filename/path + permissions?",
    "Unsupported feature/library load error.",
    "Could not allocate memory.",
    "Insufficient IO buffers.",
    "Invalid handle.",
    "Memory lock failure.",
    "Function called before initialization.",
    "Specified object not found.",
    "More input data expected.",
    "More output surfaces expected.",
    "Operation aborted.",
    "HW device lost.",
    "Incompatible video parameters.",
    "Invalid video parameters.",
    "Undefined behavior.",
    "Device operation failure.",
    "More bitstream data expected.",
    "Incompatible audio parameters.",
    "Invalid audio parameters.",
};

// indexed by the low byte of the implementation value
const char *const implementationNames[] = {
    "MFX_IMPL_UNSUPPORTED", "MFX_IMPL_SOFTWARE",     "MFX_IMPL_HARDWARE",
    "MFX_IMPL_AUTO_ANY",    "MFX_IMPL_HARDWARE_ANY", "MFX_IMPL_HARDWARE2",
    "MFX_IMPL_HARDWARE3",   "MFX_IMPL_HARDWARE4",    "MFX_IMPL_RUNTIME",
};

// indexed by bits 8 to 15 of the implementation value
const char *const interfaceNames[] = {
    "", "MFX_IMPL_VIA_ANY", "MFX_IMPL_VIA_D3D9", "MFX_IMPL_VIA_D3D11", "MFX_IMPL_VIA_VAAPI",
};

QString unknown(mfxIMPL value)
{
    return QStringLiteral("[Unknown %1]").arg(value);
}

} // namespace

namespace quickSyncStatus {

QString text(mfxStatus status)
{
    if (status <= 0 && -status < int(std::size(statusTexts)))
        return QString::fromLatin1(statusTexts[-status]);
    return QStringLiteral("Error code %1").arg(int(status));
}

void logFailure(mfxStatus status, const char *file, int line)
{
    QMessageLogger(file, line, "PrintErrString")
        .warning(lcQuickSync, "%s", qUtf8Printable(text(status)));
}

QString implementationText(mfxIMPL implementation)
{
    const size_t kind = size_t(implementation & 0xff);
    const size_t via = size_t(implementation & 0xff00) >> 8;
    QString result = kind < std::size(implementationNames)
        ? QString::fromLatin1(implementationNames[kind])
        : unknown(implementation);
    result += QLatin1Char(' ');
    result += via < std::size(interfaceNames) ? QString::fromLatin1(interfaceNames[via])
                                              : unknown(implementation & 0xff00);
    if (implementation & MFX_IMPL_AUDIO)
        result += QStringLiteral(" & MFX_IMPL_AUDIO");
    return result;
}

} // namespace quickSyncStatus
