#pragma once

#include "huxCudaApi.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVector>

/*!
 * Drives the CUDA driver and CUVID calls in the decoder plug-in's order:
 * initialisation, then per access unit push, parse (the callbacks decode,
 * map, copy the whole pitched frame in one block and unmap), pop. The
 * destructor releases what was created.
 */
class huxCuvidTestSession
{
public:
    //! A decoded picture as the map gave it: pitched NV12 of the coded height.
    struct Frame
    {
        int pictureIndex;
        unsigned int pitch;
        QByteArray nv12;

        //! The visible size of the picture as packed NV12: its luma rows,
        //! then its chroma rows, without padding.
        QByteArray packedNv12(QSize size, int codedHeight) const;
    };

    explicit huxCuvidTestSession(QSize frameSize);
    ~huxCuvidTestSession();
    huxCuvidTestSession(const huxCuvidTestSession &) = delete;
    huxCuvidTestSession &operator=(const huxCuvidTestSession &) = delete;

    bool initialize();
    CUresult update(const char *data, int size, unsigned long flags = CUVID_PKT_TIMESTAMP,
                    long long timestamp = 0);
    CUresult endStream() { return update(nullptr, 0, CUVID_PKT_ENDOFSTREAM); }

    const QSize frameSize;
    const QSize alignedSize;
    bool copyFrames = true; // else the decode callback only decodes
    bool keepAllFrames = true; // else frames holds the last one only
    CUcontext context = nullptr;
    CUvideoctxlock lock = nullptr;
    CUvideodecoder decoder = nullptr;
    CUvideoparser parser = nullptr;
    QString failedStep; // the first step that failed, and its result
    CUresult failure = CUDA_SUCCESS;
    QVector<CUVIDEOFORMAT> sequences;
    QVector<Frame> frames;
    QVector<int> shownPictures; // picture indices, in the order the parser shows them
    QVector<long long> shownTimestamps; // their time stamps

private:
    bool step(const char *name, CUresult result);
    static int CUDAAPI onSequence(void *session, CUVIDEOFORMAT *format);
    static int CUDAAPI onDecode(void *user, CUVIDPICPARAMS *picture);
    static int CUDAAPI onDisplay(void *session, CUVIDPARSERDISPINFO *display);
    int copyFrame(int pictureIndex);
};
