#pragma once

#include "huxAbstractVideoDecoder.h"

// A decoder that decodes nothing, for tests about registering and creating
// decoders. Subclasses with Q_OBJECT give the class names the factories use.
class nullVideoDecoder : public huxAbstractVideoDecoder
{
public:
    bool initialize(const QSize &) override { return true; }
    bool isInitialized() const override { return true; }
    void setInput(const QByteArray &, qint64) override { }
    int update() override { return 1; }
    QImage imageOutput() const override { return QImage(); }
    QSize outputSize() const override { return QSize(); }
    QSize frameSize() const override { return QSize(); }
    bool renderOutputToTexture(unsigned int) override { return false; }
    bool copyOutputBGRA(unsigned char *) const override { return false; }
};
