#pragma once

#include "huxcore_export.h"

#include <QObject>

/*!
 * Base of the framework's singleton factories. Each derived factory owns its
 * single instance and deletes it in destroyObject(), which its static
 * destroy() calls.
 */
class HUXCORE_EXPORT huxAbstractFactory : public QObject
{
    Q_OBJECT
public:
    virtual void destroyObject() = 0;

protected:
    explicit huxAbstractFactory(QObject *parent = nullptr);
    ~huxAbstractFactory() override;

private:
    Q_DISABLE_COPY(huxAbstractFactory)
};
