#pragma once

#include "huxNect_export.h"

#include <QObject>
#include <QVector>

class QImageUShort;
class QSkeletonData;

/*!
 * Base of the depth-map filters: rewrites a 16-bit depth image pixel by pixel
 * through a table of lutSize entries that a subclass fills.
 *
 * Depth maps come in two layouts, chosen by the frame's source():
 * - ONI: the pixel is the depth; depths beyond the table are read as
 *   maxDepth;
 * - MS: the depth sits in the upper 13 bits above a 3-bit player index,
 *   which the filter drops.
 *
 * The output gets the input's size (a null or differently shaped output, or
 * one that shares its pixels with the input, is replaced by a new image) and
 * is written through its writable pixel access.
 */
class HUXNECT_EXPORT QSkeletonDepthMapFilter : public QObject
{
    Q_OBJECT
public:
    static constexpr int lutSize = 8192;
    static constexpr unsigned short maxDepth = lutSize - 1;

    ~QSkeletonDepthMapFilter() override;

public slots:
    // -1 for a null input or an unknown source, else the path's result
    virtual int process(const QImageUShort &input, QImageUShort &output, const QSkeletonData &data);
    virtual int processONI(const QImageUShort &input, QImageUShort &output,
                           const QSkeletonData &data) = 0;
    virtual int processMS(const QImageUShort &input, QImageUShort &output,
                          const QSkeletonData &data) = 0;

protected:
    explicit QSkeletonDepthMapFilter(QObject *parent = nullptr);

    QVector<unsigned short> &lut();
    const QVector<unsigned short> &lut() const;

    // The two table passes the paths are made of: 0, or -1 when the output
    // cannot be allocated.
    int applyToDepths(const QImageUShort &input, QImageUShort &output) const;
    int applyToPlayerDepths(const QImageUShort &input, QImageUShort &output) const;

private:
    QVector<unsigned short> m_lut;
};
