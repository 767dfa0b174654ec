#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

/*!
 * An H.264 stream made by ffmpeg with libx264 at test time, split into
 * access units as a server sends them (one frame packet each), with ffmpeg's
 * own decode of it as BGRA pictures (ARGB32 images), in display order.
 */
struct h264TestStream
{
    QSize size;
    QList<QByteArray> accessUnits;
    QList<QImage> reference;
};

/*!
 * Makes test streams in a folder. Each stream repeats its sequence and
 * picture headers before every key frame and has a key frame every
 * keyFrameInterval pictures, so that a decoder can start or recover there.
 */
class h264TestStreamMaker
{
public:
    /*!
     * How ffmpeg converts its decode to BGRA (BT.601, limited range):
     * interpolating the chroma between blocks, as the Intel runtime's video
     * processing does, or taking each 2 x 2 block's own chroma, as the CUVID
     * decoder's conversion does. Without reference the stream comes alone.
     */
    enum Reference { InterpolatedChroma, BlockChroma, NoReference };

    h264TestStreamMaker(const QString &folder, Reference reference);

    static constexpr int keyFrameInterval = 5;

    /*!
     * Encodes frames pictures of the lavfi source filter (a test pattern when
     * empty) of the given size with libx264 and the extra encoder options
     * ("-profile:v", "main", "-bf", "2", ...). False, with a test warning,
     * when a tool fails or the stream does not come out whole.
     */
    bool make(const QString &name, const QSize &size, int frames, const QStringList &encoderOptions,
              h264TestStream *stream, const QString &source = QString()) const;

private:
    bool runFfmpeg(const QStringList &arguments) const;

    QString m_folder;
    Reference m_reference;
};
