#include "cuvidFrameDecoderPlugin.h"

#include "cuvidFrameDecoder.h"

namespace {

huxDecoderPlugin::Description cuvidDescription()
{
    huxDecoderPlugin::Description description;
    description.identifier = QStringLiteral("cuvidFrameDecoderPlugin");
    description.description = QStringLiteral("h264 video decoding using NVIDIA CUVID");
    description.dependencies = QStringList { QStringLiteral("Cuda version %1").arg(7050) };
    description.tags = QStringList { QStringLiteral("nvidia"), QStringLiteral("cuda"),
                                     QStringLiteral("video"), QStringLiteral("decoder") };
    description.types = QStringList { QStringLiteral("cuvidFrameDecoder") };
    description.decoderName = QStringLiteral("cuvidFrameDecoder");
    description.registerDecoder = &cuvidFrameDecoder::registered;
    return description;
}

} // namespace

cuvidFrameDecoderPlugin::cuvidFrameDecoderPlugin(huxAbstractObject *parent)
    : huxDecoderPlugin(cuvidDescription(), parent)
{ }

cuvidFrameDecoderPlugin::~cuvidFrameDecoderPlugin() = default;
