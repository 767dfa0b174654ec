#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxBandedJpegCompressor.h"
#include "huxJpegBandCompression.h"

#include <QImage>
#include <QSemaphore>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

/*!
 * One picture's bands on their way through the pool. The compressing thread
 * fills in everything but the bands' results before it hands the job to the
 * pool (QThreadPool::start() locks the pool's mutex); from then on the job's
 * settings are only read. Each band's result is written by the one thread
 * that took the band (nextBand) and published by finished.release(), which
 * the compressing thread acquires before it reads the result.
 *
 * The helpers hold the job by a shared pointer: a job the compressing thread
 * gave up waiting for stays alive until its last helper is done with it.
 */
struct huxJpegBandJob
{
    QImage picture; // keeps the rows alive
    std::vector<const unsigned char *> rows; // one pointer per picture row
    huxJpegBandCompression::band settings; // of every band; rows and height vary
    int bandRows = 0; // pixel rows of each band but the last
    int bandCount = 0;
    int threads = 1; // that compress the bands, the compressing thread among them

    // one buffer per band, of bufferCapacity bytes, kept from picture to picture
    std::vector<std::unique_ptr<unsigned char[]>> buffers;
    std::size_t bufferCapacity = 0;
    std::vector<std::size_t> fileSizes; // 0: the band failed
    std::vector<std::string> errors;

    std::atomic<int> nextBand { 0 };
    QSemaphore finished; // released once per band, compressed or failed

    //! Takes bands until none is left.
    void compressBands();
};

class huxBandedJpegCompressorPrivate
{
public:
    // Cuts the picture into bands and makes the job ready for the pool; false when it cannot.
    bool prepare(const QImage &picture);
    // Joins the bands' files into one; false when a band failed or is not a file of one scan.
    bool join(QByteArray *jpeg) const;

    int quality = 75;
    int bandHeight = 0; // 0: chosen per picture
    int lastBandCount = 0;
    int lastThreadCount = 0;
    std::shared_ptr<huxJpegBandJob> job;
};
