#include "huxSkeletonData.h"

#include "huxNectLogging.h"

huxSkeletonData::huxSkeletonData() = default;

huxSkeletonData::~huxSkeletonData() = default;

QString huxSkeletonData::description() const
{
    return QStringLiteral("QSkeletonData object wrapped in a huxAbstractData");
}

QString huxSkeletonData::identifier() const
{
    return QStringLiteral("huxSkeletonData");
}

void *huxSkeletonData::data()
{
    return &m_data;
}

void huxSkeletonData::setData(void *data)
{
    if (!data) {
        qCWarning(lcHuxNect) << "no skeleton given to" << identifier();
        return;
    }
    m_data = *static_cast<const QSkeletonData *>(data);
}
