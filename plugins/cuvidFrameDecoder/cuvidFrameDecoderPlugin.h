#pragma once

#include "huxDecoderPlugin.h"

/*!
 * The plug-in object of the NVIDIA CUVID decoder plug-in: initialize()
 * registers cuvidFrameDecoder in the decoder factory as "cudaVideoDecoder",
 * the key the client's decoder thread asks for.
 */
class cuvidFrameDecoderPlugin : public huxDecoderPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HUX_PLUGIN_IID FILE "cuvidFrameDecoderPlugin.json")
public:
    explicit cuvidFrameDecoderPlugin(huxAbstractObject *parent = nullptr);
    ~cuvidFrameDecoderPlugin() override;
};
