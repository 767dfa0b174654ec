#include "quickSyncDecoderPlugin.h"

#include "quickSyncDecoder.h"

namespace {

huxDecoderPlugin::Description quickSyncDescription()
{
    huxDecoderPlugin::Description description;
    description.identifier = QStringLiteral("quickSyncDecoderPlugin");
    description.description = QStringLiteral("h264 video decoding using Intel Media SDK");
    description.version = QStringLiteral(HUX_BUILD_REVISION);
    description.dependencies =
        QStringList { QStringLiteral("Intel Media SDK version %1.%2").arg(1).arg(19) };
    description.tags =
        QStringList { QStringLiteral("intel"), QStringLiteral("video"), QStringLiteral("decoder") };
    description.types = QStringList { QStringLiteral("quickSyncDecoder") };
    description.decoderName = QStringLiteral("quickSyncDecoder");
    description.registerDecoder = &quickSyncDecoder::registered;
    return description;
}

} // namespace

quickSyncDecoderPlugin::quickSyncDecoderPlugin(huxAbstractObject *parent)
    : huxDecoderPlugin(quickSyncDescription(), parent)
{ }

quickSyncDecoderPlugin::~quickSyncDecoderPlugin() = default;
