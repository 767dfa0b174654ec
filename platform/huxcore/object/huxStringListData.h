#pragma once

#include "huxAbstractData.h"

#include <QStringList>

class HUXCORE_EXPORT huxStringListData : public huxAbstractData
{
    Q_OBJECT
public:
    explicit huxStringListData(huxAbstractObject *parent = nullptr);
    ~huxStringListData() override;

    QString identifier() const override;

    void setData(const QStringList &list);
    QStringList data() const;

private:
    QStringList m_data;
};
