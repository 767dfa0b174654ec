#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

namespace testSupport {

/*!
 * An H.264 stream made by ffmpeg with libx264 at test time: the whole
 * stream, its access units as a server sends them (one frame packet each)
 * and ffmpeg's own decode of it, in display order, as BGRA pictures (ARGB32
 * images) or as packed NV12, as the maker was asked.
 */
struct huxH264TestStream
{
    QSize size;
    QByteArray bytes;
    QList<QByteArray> accessUnits;
    QVector<int> accessUnitSizes;
    QList<QImage> reference;
    QByteArray nv12Reference;

    int frameCount() const { return accessUnits.size(); }
    //! The slices (coded slice NAL units) of an Annex B access unit.
    static int sliceCount(const QByteArray &accessUnit);
    //! Picture index of the NV12 reference: width x height luma, then the
    //! interleaved chroma of half the height.
    const uchar *nv12Frame(int index) const;
};

/*!
 * Makes test streams in a folder.
 */
class huxH264TestStreamMaker
{
public:
    /*!
     * The reference decode. BGRA comes from ffmpeg's conversion (BT.601,
     * limited range), either interpolating the chroma between blocks, as the
     * Intel runtime's video processing does, or taking each 2 x 2 block's own
     * chroma, as the CUVID decoder's conversion does. Nv12 is the decode as
     * it is; without reference the stream comes alone.
     */
    enum Reference { InterpolatedChroma, BlockChroma, Nv12, NoReference };
    /*!
     * Recoverable streams repeat their sequence and picture headers before
     * every key frame and have a key frame every keyFrameInterval pictures,
     * so that a decoder can start or recover there. Plain streams have what
     * the encoder options ask for.
     */
    enum Keying { Recoverable, Plain };

    huxH264TestStreamMaker(const QString &folder, Reference reference, Keying keying = Recoverable);

    static constexpr int keyFrameInterval = 5;

    /*!
     * Encodes frames pictures of the lavfi source filter (a test pattern when
     * empty) of the given size with libx264 and the extra encoder options
     * ("-profile:v", "main", "-bf", "2", ...). False, with a test warning,
     * when a tool fails or the stream does not come out whole.
     */
    bool make(const QString &name, const QSize &size, int frames, const QStringList &encoderOptions,
              huxH264TestStream *stream, const QString &source = QString()) const;

private:
    bool runFfmpeg(const QStringList &arguments) const;

    QString m_folder;
    Reference m_reference;
    Keying m_keying;
};

} // namespace testSupport
