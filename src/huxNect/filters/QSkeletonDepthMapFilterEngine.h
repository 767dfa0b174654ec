#pragma once

#include "huxNect_export.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QScopedPointer>

class QColor;
class QImageUShort;
class QSkeletonData;
class QSkeletonDepthMapFilter;
class QSkeletonDepthMapFilterEnginePrivate;

/*!
 * Runs a chain of depth-map filters over a frame's depth map and turns a
 * filtered map into the coloured, translucent ARGB32 silhouette of the
 * tracked user: pixels of that user take the given colour, with its alpha
 * scaled by a grey level that falls with depth (full at depth 1, none at
 * 8191 and beyond); every other pixel is fully transparent.
 *
 * The engine sizes its buffers from the frame's depth map and reallocates
 * them only when that size changes. A depth image or user map that does not
 * match the frame's size gives an entirely transparent picture.
 *
 * GUI thread only.
 */
class HUXNECT_EXPORT QSkeletonDepthMapFilterEngine : public QObject
{
    Q_OBJECT
public:
    explicit QSkeletonDepthMapFilterEngine(QObject *parent = nullptr);
    ~QSkeletonDepthMapFilterEngine() override;

    // The engine does not own its filters. A filter is added once.
    void addFilter(QSkeletonDepthMapFilter *filter);
    void removeFilter(QSkeletonDepthMapFilter *filter);
    void removeAllFilters();
    QList<QSkeletonDepthMapFilter *> filters() const;

    // Runs the chain over the frame's depth map into output(): -1 without
    // filters (output() unchanged), otherwise the first non-zero filter
    // result, or 0.
    int process(const QSkeletonData &data);
    QImageUShort output() const;

    // The silhouette of the frame's user (its id(), or id() + 1 for MS
    // frames, whose player index is one above the user id) with grey levels
    // from `depth`. A null picture while the frame has never had a valid
    // depth map.
    QImage createDepthImage(const QImageUShort &depth, const QSkeletonData &data,
                            const QColor &colour) const;
    QImage createDepthImageFromOutput(const QSkeletonData &data, const QColor &colour) const;

protected:
    QImage createDepthImageMS(const QImageUShort &depth, const QSkeletonData &data,
                              const QColor &colour) const;
    QImage createDepthImageONI(const QImageUShort &depth, const QSkeletonData &data,
                               const QColor &colour) const;

private:
    Q_DECLARE_PRIVATE(QSkeletonDepthMapFilterEngine)
    QScopedPointer<QSkeletonDepthMapFilterEnginePrivate> d_ptr;
};
