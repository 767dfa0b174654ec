#pragma once

#include "QSkeletonData.h"
#include "huxNect_export.h"

#include <QColor>
#include <QList>

class QImage;
class QPainter;
class QPixmap;
class QSize;
class VavodiParameters;

/*!
 * Functions shared by the touchless code: the process-wide touchless
 * parameters, the tests that decide which tracked users count, the choice of
 * the active user, and drawing of skeletons and borders.
 *
 * Geometry works on the joints' 3-D positions (vec()): sensor space, z the
 * distance from the sensor, y upward. Apart from parameters(), every function
 * is a pure computation on its arguments and may run in any thread.
 */
class HUXNECT_EXPORT huxNectCommonHelper
{
public:
    // The shared parameters, made on the first call from whichever thread and
    // belonging to the application's thread, where the settings changes
    // arrive; kept until the library unloads. Never null.
    static VavodiParameters *parameters();

    // the percentage of reported joints whose confidence is exactly 1.0; 0 without joints
    static double confidenceOfSkeleton(const QSkeletonData &user);

    // The id of the user who should be active: currentUser stays unless a
    // user nearer to the sensor (torso depth) faces it (facingAngle() at least
    // 0.7) with a reliable arm; the nearest such user wins. -1 for an empty list.
    static int estimateActiveUser(int currentUser, const QList<QSkeletonData> &users);

    // True when the user counts, with the shared parameters: the centre of
    // mass lies within the distance window, some joint moved more than the
    // motion limit since the last frame, and the upper body leans sideways no
    // more than the vertical angle limit.
    static bool filterUser(const QSkeletonData &user);
    static QList<QSkeletonData> filterUsers(const QList<QSkeletonData> &users);

    // 0 for a user side-on to the sensor, 1 for one facing it
    static double facingAngle(const QSkeletonData &user);
    // the sideways lean of the upper body (torso to head), in degrees
    static double verticalAngle(const QSkeletonData &user);
    // no joint moved more than maxMotion since the last frame
    static bool isStatic(const QSkeletonData &user, double maxMotion);
    // the side's hand is fully tracked in this and the last frame and moved at most maxMotion
    static bool isHandStatic(const QSkeletonData &user, QSkeletonData::QSkeletonSide side,
                             double maxMotion);

    // Draws the skeleton's limbs from the joints' 2-D positions, scaled to
    // the image; an arm that is not reliable is drawn in unreliableColor.
    // A null image is left alone. The first argument is not used.
    static void drawSkeleton(int, const QSkeletonData &user, QImage &image, const QColor &color,
                             const QColor &unreliableColor, double width);
    static void drawSkeleton(int, const QList<QSkeletonData> &users, QImage &image,
                             const QColor &color, const QColor &unreliableColor, double width);
    // draws the outline of the whole picture
    static void drawBorder(QImage &image, const QColor &color, double width);
    static void drawBorder(QPixmap *pixmap, const QColor &color, double width);

protected:
    static void drawLimb(QPainter *painter, const QSkeletonDataPoint &from,
                         const QSkeletonDataPoint &to, const QSize &size);
};
