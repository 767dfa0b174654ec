#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "huxCompositeRectF.h"
#include "huxNect_export.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>

class QObject;
class QVeltapTouchCoordinateMapper;

/*!
 * One cursor per finger id: a QVeltapTouchCoordinateMapper that turns the
 * finger's screen points into a cursor placed by its first point, clamped
 * with the clamp rectangle, and moved by its later displacements times a gain.
 *
 * A cursor outlives its finger for a few frames, so a finger lost for a
 * moment goes on from where it stood, and as long as its finger is in a
 * running sequence; the others are dropped at the end of a frame. The
 * mappers are QObject children of the given parent.
 */
class HUXNECT_TEST_EXPORT huxHoverFingerCursors
{
public:
    //! Frames a cursor outlives the last frame that showed its finger.
    static constexpr quint64 graceFrames = 15;

    explicit huxHoverFingerCursors(QObject *mapperParent);
    ~huxHoverFingerCursors();

    //! The cursor of \a fingerId, made when it has none yet.
    QVeltapTouchCoordinateMapper *mapperFor(int fingerId);
    //! \a point through the cursor of \a fingerId.
    QPointF map(int fingerId, const QPointF &point, double gain);
    //! Places the cursor of \a fingerId afresh at \a point, clamped with the clamp rectangle.
    QPointF place(int fingerId, const QPointF &point, double gain);

    //! The clamp rectangle of every cursor, those already made too.
    void setClampRect(const huxCompositeRectF &rect);
    huxCompositeRectF clampRect() const { return m_clampRect; }

    /*!
     * Ends a frame that showed \a seenIds: drops the cursors whose finger was
     * missing for more than graceFrames and is not one of \a inSequence.
     */
    void endFrame(const QList<int> &seenIds, const QSet<int> &inSequence);

private:
    Q_DISABLE_COPY(huxHoverFingerCursors)

    QObject *m_mapperParent;
    QHash<int, QVeltapTouchCoordinateMapper *> m_mappers;
    // frames ended so far, and the last of them in which each cursor's finger was seen
    quint64 m_frames = 0;
    QHash<int, quint64> m_lastSeen;
    huxCompositeRectF m_clampRect;
};
