#include "QSidedSkeletonPoseRecognizer.h"

#include "QSkeletonDataHelper.h"

QSidedSkeletonPoseRecognizer::QSidedSkeletonPoseRecognizer(QSkeletonData::QSkeletonSide side,
                                                           const VavodiParameters *parameters,
                                                           QObject *parent)
    : QSkeletonPoseRecognizer(parameters, parent)
    , m_side(side)
{ }

QSidedSkeletonPoseRecognizer::QSidedSkeletonPoseRecognizer(const QString &identifier,
                                                           QSkeletonData::QSkeletonSide side,
                                                           const VavodiParameters *parameters,
                                                           QObject *parent)
    : QSkeletonPoseRecognizer(identifier, parameters, parent)
    , m_side(side)
{ }

QSkeletonPose::Result QSidedSkeletonPoseRecognizer::recognize(QSkeletonDataHelper &helper)
{
    const QSkeletonData &user = helper.user();
    if (!user.armReliable(side()))
        return QSkeletonPose::Undetermined;
    return recognizeArm(helper, user);
}
