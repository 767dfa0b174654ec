#include "huxDicomDirData.h"

huxDicomDirData::huxDicomDirData(huxAbstractObject *parent)
    : huxAbstractData(parent)
{
}

huxDicomDirData::~huxDicomDirData() = default;

QString huxDicomDirData::identifier() const
{
    return QStringLiteral("huxDicomDirData");
}

void huxDicomDirData::setData(const huxDicomDirRecord &record)
{
    m_record = record;
}

huxDicomDirRecord huxDicomDirData::data() const
{
    return m_record;
}
