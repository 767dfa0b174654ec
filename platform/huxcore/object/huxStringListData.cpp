#include "huxStringListData.h"

huxStringListData::huxStringListData(huxAbstractObject *parent)
    : huxAbstractData(parent)
{
}

huxStringListData::~huxStringListData() = default;

QString huxStringListData::identifier() const
{
    return QStringLiteral("huxStringListData");
}

void huxStringListData::setData(const QStringList &list)
{
    m_data = list;
}

QStringList huxStringListData::data() const
{
    return m_data;
}
