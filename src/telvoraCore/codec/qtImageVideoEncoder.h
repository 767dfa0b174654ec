#pragma once

#include "huxAbstractVideoEncoder.h"
#include "telvoraCore_export.h"

class qtImageVideoEncoderPrivate;

/*!
 * Encodes every grabbed frame as a self-contained JPEG image, so any frame
 * may be dropped or decoded on its own. The picture is compressed in bands
 * on several cores (huxBandedJpegCompressor) into one baseline file with
 * restart markers, the picture Qt's JPEG writer makes at its default quality.
 */
class TELVORACORE_EXPORT qtImageVideoEncoder : public huxAbstractVideoEncoder
{
    Q_OBJECT
public:
    explicit qtImageVideoEncoder(QObject *parent = nullptr);
    ~qtImageVideoEncoder() override;

    //! 0 when the grabbed picture was written as JPEG, 1 otherwise. Needs the grab's context.
    int update() override;
    QByteArray encodedOutput() const override;
    QSize outputSize() const override;
    //! Takes size as the output size; frame rate and bandwidth do not apply.
    bool initialize(const QSize &size, int frameRate, int bandwidth) override;
    void updateFrameRate(int frameRate) override;
    void updateBandwidth(int bandwidth) override;
    bool isFirstFrame() const override;
    bool isIntraFrame() const override;
    //! 2, JPEG frames.
    int encoding() const override;
    //! True: JPEG writes a picture the same way every time.
    bool codesPicturesAlike() const override;
    void forceIntraFrame(int bandwidth) override;

private:
    Q_DECLARE_PRIVATE(qtImageVideoEncoder)
    QScopedPointer<qtImageVideoEncoderPrivate> d_ptr;
};
