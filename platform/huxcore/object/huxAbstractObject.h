#pragma once

#include "huxcore_export.h"

#include <QAtomicInt>
#include <QObject>
#include <QVariant>

class QDebug;

/*!
 * Base of the framework's objects: data, processes and plug-ins.
 *
 * Objects are reference counted on top of the QObject tree: a new object has
 * a count of 0 and is owned by its parent or creator as usual. Once someone
 * retain()s it, the last release() deletes it. huxSmartPointer does the
 * retain and release for you.
 */
class HUXCORE_EXPORT huxAbstractObject : public QObject
{
    Q_OBJECT
public:
    explicit huxAbstractObject(huxAbstractObject *parent = nullptr);
    ~huxAbstractObject() override;

    void retain();
    void release();
    int referenceCount() const;

public slots:
    virtual QString description() const;
    virtual QString identifier() const = 0;
    virtual QString name() const;

protected slots:
    virtual void onPropertyEnumSet(const QString &property, const QString &value);
    virtual void onMetadataSet(const QString &key, const QVariant &value);

private:
    Q_DISABLE_COPY(huxAbstractObject)
    QAtomicInt m_references;
};

HUXCORE_EXPORT QDebug operator<<(QDebug debug, const huxAbstractObject *object);
