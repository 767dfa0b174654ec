#include "QSkeletonPoseRecognizer.h"

#include "QSkeletonDataHelper.h"
#include "VavodiParameters.h"

namespace {
constexpr double degreesToRadians = 0.017453292519943295;
}

QSkeletonPoseRecognizer::QSkeletonPoseRecognizer(const VavodiParameters *parameters,
                                                 QObject *parent)
    : QSkeletonDataAbstractProcess(parent)
    , m_parameters(parameters)
{ }

QSkeletonPoseRecognizer::QSkeletonPoseRecognizer(const QString &identifier,
                                                 const VavodiParameters *parameters,
                                                 QObject *parent)
    : QSkeletonDataAbstractProcess(parent)
    , m_identifier(identifier)
    , m_parameters(parameters)
{ }

QSkeletonPoseRecognizer::~QSkeletonPoseRecognizer() = default;

QString QSkeletonPoseRecognizer::identifier() const
{
    return m_identifier;
}

QSkeletonPose *QSkeletonPoseRecognizer::create()
{
    return nullptr;
}

bool QSkeletonPoseRecognizer::useAlternateDetectionArea() const
{
    return m_useAlternateDetectionArea;
}

void QSkeletonPoseRecognizer::setUseAlternateDetectionArea(bool value)
{
    m_useAlternateDetectionArea = value;
}

const VavodiParameters *QSkeletonPoseRecognizer::touchlessParameters() const
{
    return m_parameters;
}

QSkeletonPoseRecognizer::Limits QSkeletonPoseRecognizer::limits(const InOutValues &group) const
{
    if (m_useAlternateDetectionArea)
        return { group.vAngleIn * degreesToRadians, group.hAngleIn * degreesToRadians,
                 group.stretchIn };
    return { group.vAngleOut * degreesToRadians, group.hAngleOut * degreesToRadians,
             group.stretchOut };
}

const QSkeletonData &QSkeletonPoseRecognizer::reference(const QSkeletonDataHelper &helper)
{
    return helper.referenceUser().isNull() ? helper.user() : helper.referenceUser();
}
