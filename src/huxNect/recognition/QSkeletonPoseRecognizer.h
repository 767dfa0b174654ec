#pragma once

#include "QSkeletonDataAbstractProcess.h"
#include "QSkeletonPose.h"
#include "huxNect_export.h"

class QSkeletonDataHelper;
class VavodiParameters;
struct InOutValues;

/*!
 * Base of the pose recognizers: a rule over the joints of one frame that
 * answers detected, not detected or undetermined (the joints it needs are
 * not reliable).
 *
 * Rules with limits take the entering limits of their parameter group while
 * the alternate detection area is on and the leaving limits otherwise, which
 * gives the interaction states hysteresis. Recognizers keep no state between
 * frames apart from that flag; they run in their caller's thread.
 */
class HUXNECT_EXPORT QSkeletonPoseRecognizer : public QSkeletonDataAbstractProcess
{
    Q_OBJECT
    Q_PROPERTY(bool useAlternateDetectionArea READ useAlternateDetectionArea WRITE
                   setUseAlternateDetectionArea)
public:
    ~QSkeletonPoseRecognizer() override;

    virtual QSkeletonPose::Result recognize(QSkeletonDataHelper &helper) = 0;
    // the result object of a custom pose type; null here, so a recognizer
    // registered for a custom type must provide it
    virtual QSkeletonPose *create();

    bool useAlternateDetectionArea() const;
    //! The one given at construction; a recognizer constructed without one gives its own.
    QString identifier() const override;

public slots:
    void setUseAlternateDetectionArea(bool value);

protected:
    // angle limits in radians, and the stretch limit
    struct Limits
    {
        double vertical;
        double horizontal;
        double stretch;
    };

    // `parameters` is not owned and must outlive the recognizer
    QSkeletonPoseRecognizer(const VavodiParameters *parameters, QObject *parent);
    QSkeletonPoseRecognizer(const QString &identifier, const VavodiParameters *parameters,
                            QObject *parent);

    const VavodiParameters *touchlessParameters() const;
    // the entering or leaving limits of `group`, as the alternate area says
    Limits limits(const InOutValues &group) const;
    // the mapped reference, or the mapped user when there is no reference
    static const QSkeletonData &reference(const QSkeletonDataHelper &helper);

private:
    QString m_identifier;
    const VavodiParameters *m_parameters;
    bool m_useAlternateDetectionArea = false;
};
