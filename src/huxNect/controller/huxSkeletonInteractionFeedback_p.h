#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "huxNect_export.h"

#include <QFlags>
#include <QImage>

#include <optional>

class QObject;
class QSkeletonData;
class QSkeletonDepthMapFilterEngine;
class QSkeletonDepthMapThresholdFilter;

/*!
 * The skeleton data controller's feedback on an interaction: the
 * interaction factor (0 at the default distance of the interacting hand
 * from the body, 1 at 200 units beyond) and the user's depth pixels nearer
 * than the forearms, tinted as opaque as the factor. The filter engine and
 * its threshold filter are children of `parent`.
 */
class HUXNECT_TEST_EXPORT huxSkeletonInteractionFeedback
{
public:
    // the interactions whose hands' reach the factor measures
    enum Interaction { LeftArm = 0x1, RightArm = 0x2, BothArms = 0x4 };
    Q_DECLARE_FLAGS(Interactions, Interaction)

    explicit huxSkeletonInteractionFeedback(QObject *parent);

    double factor() const { return m_factor; }
    void resetFactor() { m_factor = 0.0; }
    // Measures, in the user's own frame against `reference`, the reach of
    // the first of the left arm, the right arm and both arms (the farther
    // hand) that takes part in `interactions` and whose arms are reliable.
    // Without one the factor stays as it was.
    void measure(const QSkeletonData &frame, const QSkeletonData &reference,
                 Interactions interactions);
    // the frame's user nearer than its nearer forearm, tinted by the factor;
    // none when the depth map could not be filtered
    std::optional<QImage> tintedDepth(const QSkeletonData &frame);

    QSkeletonDepthMapThresholdFilter *thresholdFilter() const { return m_thresholdFilter; }

private:
    QSkeletonDepthMapFilterEngine *m_filterEngine = nullptr;
    QSkeletonDepthMapThresholdFilter *m_thresholdFilter = nullptr;
    double m_factor = 0.0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(huxSkeletonInteractionFeedback::Interactions)
