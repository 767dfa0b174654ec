#include "huxRecCrossedForearms.h"

#include "huxMathHelper.h"

namespace huxRecCrossedForearms {

std::optional<double> cosine(const QSkeletonData &data)
{
    const QVector3D leftWrist = data.leftWrist().vec();
    const QVector3D rightWrist = data.rightWrist().vec();
    const QVector3D leftElbow = data.leftElbow().vec();
    const QVector3D rightElbow = data.rightElbow().vec();
    const QVector3D torso = data.torso().vec();

    QVector3D leftMiddle = (leftWrist + leftElbow) / 2.0f;
    QVector3D rightMiddle = (rightWrist + rightElbow) / 2.0f;
    const float apart = (leftMiddle - rightMiddle).length();
    leftMiddle.setZ(torso.z());
    rightMiddle.setZ(torso.z());
    const float leftToTorso = (torso - leftMiddle).length();
    const float rightToTorso = (torso - rightMiddle).length();
    const float forearm = (leftWrist - leftElbow).length();

    if (!(apart > 0.0f && apart < forearm / 3.0f && leftToTorso < forearm
          && rightToTorso < forearm))
        return std::nullopt;
    return huxMathHelper::angle(leftWrist, leftElbow, rightWrist, rightElbow);
}

} // namespace huxRecCrossedForearms
