#include "huxSkeletonControllerSettings_p.h"

#include "VavodiParameters.h"

#include <QSize>

huxSkeletonControllerSettings
huxSkeletonControllerSettings::fromParameters(const VavodiParameters &parameters)
{
    huxSkeletonControllerSettings settings;
    settings.sensitivity = parameters.sensitivityFactor();
    settings.speedFactor = parameters.speedFactor();
    return settings;
}

QRectF huxSkeletonControllerSettings::clampRectOf(const QSize &screen)
{
    const double borderX = 2.0 / screen.width();
    const double borderY = 2.0 / screen.height();
    return QRectF(borderX, borderY, 1.0 - 2.0 * borderX, 1.0 - 2.0 * borderY);
}
