#pragma once

#include "huxDecoderPlugin.h"

/*!
 * The plug-in object of the Intel Media SDK decoder plug-in: initialize()
 * registers quickSyncDecoder in the decoder factory as "quickSyncDecoder".
 */
class quickSyncDecoderPlugin : public huxDecoderPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HUX_PLUGIN_IID FILE "quickSyncDecoderPlugin.json")
public:
    explicit quickSyncDecoderPlugin(huxAbstractObject *parent = nullptr);
    ~quickSyncDecoderPlugin() override;
};
