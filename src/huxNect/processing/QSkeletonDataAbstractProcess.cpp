#include "QSkeletonDataAbstractProcess.h"

#include "huxNectLogging.h"

#include <QMap>
#include <QMutex>

class QSkeletonDataAbstractProcessPrivate
{
public:
    QMap<int, QSkeletonData> inputs;
    QSkeletonData output;
    bool enabled = true;
};

namespace {
// The sensor's coordinate conversions. Registration and calls may come from
// different threads, so the pair is read and written under one lock; the
// function itself runs outside it.
struct ConversionRegistry
{
    QMutex mutex;
    QSkeletonDataAbstractProcess::ProjectiveToRealWorldFunction toRealWorld = nullptr;
    void *toRealWorldData = nullptr;
    QSkeletonDataAbstractProcess::RealWorldToProjectiveFunction toProjective = nullptr;
    void *toProjectiveData = nullptr;
};

ConversionRegistry &conversions()
{
    static ConversionRegistry registry;
    return registry;
}
} // namespace

QSkeletonDataAbstractProcess::QSkeletonDataAbstractProcess(QObject *parent)
    : huxAbstractProcess(qobject_cast<huxAbstractProcess *>(parent))
    , d_ptr(new QSkeletonDataAbstractProcessPrivate)
{
    if (parent && !this->parent())
        setParent(parent);
}

QSkeletonDataAbstractProcess::~QSkeletonDataAbstractProcess() = default;

void QSkeletonDataAbstractProcess::setInput(const QSkeletonData &data, int channel)
{
    Q_D(QSkeletonDataAbstractProcess);
    d->inputs.insert(channel, data);
    onInputSet(data, channel);
}

QSkeletonData QSkeletonDataAbstractProcess::input(int channel) const
{
    Q_D(const QSkeletonDataAbstractProcess);
    return d->inputs.value(channel);
}

QSkeletonData QSkeletonDataAbstractProcess::outputSkeletonData() const
{
    Q_D(const QSkeletonDataAbstractProcess);
    return d->output;
}

QSkeletonData &QSkeletonDataAbstractProcess::r_output()
{
    Q_D(QSkeletonDataAbstractProcess);
    return d->output;
}

int QSkeletonDataAbstractProcess::update()
{
    Q_D(QSkeletonDataAbstractProcess);
    if (d->inputs.isEmpty()) {
        qCWarning(lcHuxNect) << "set input(s) must be called prior to calling" << Q_FUNC_INFO;
        return 1;
    }
    if (d->enabled)
        return generateData();
    d->output = input(0);
    return 0;
}

void QSkeletonDataAbstractProcess::setEnabled(bool value)
{
    Q_D(QSkeletonDataAbstractProcess);
    d->enabled = value;
}

bool QSkeletonDataAbstractProcess::enabled() const
{
    Q_D(const QSkeletonDataAbstractProcess);
    return d->enabled;
}

void QSkeletonDataAbstractProcess::onInputSet(const QSkeletonData &, int)
{
    qCDebug(lcHuxNect) << "Using default implementation of" << Q_FUNC_INFO << "for"
                       << metaObject()->className();
}

int QSkeletonDataAbstractProcess::generateData()
{
    qCDebug(lcHuxNect) << "Using default implementation of" << Q_FUNC_INFO << "for"
                       << metaObject()->className();
    return 1;
}

void QSkeletonDataAbstractProcess::registerProjectiveToRealWorldFunction(
    ProjectiveToRealWorldFunction function, void *userData)
{
    ConversionRegistry &registry = conversions();
    QMutexLocker locker(&registry.mutex);
    registry.toRealWorld = function;
    registry.toRealWorldData = userData;
}

void QSkeletonDataAbstractProcess::registerRealWorlToProjectiveFunction(
    RealWorldToProjectiveFunction function, void *userData)
{
    ConversionRegistry &registry = conversions();
    QMutexLocker locker(&registry.mutex);
    registry.toProjective = function;
    registry.toProjectiveData = userData;
}

QVector3D QSkeletonDataAbstractProcess::convertProjectiveToRealWorld(const QPointF &point, bool &ok)
{
    ok = false;
    ConversionRegistry &registry = conversions();
    QMutexLocker locker(&registry.mutex);
    const ProjectiveToRealWorldFunction function = registry.toRealWorld;
    void *const userData = registry.toRealWorldData;
    locker.unlock();
    return function ? function(point, userData, ok) : QVector3D();
}

QPointF QSkeletonDataAbstractProcess::convertRealWorldToProjective(const QVector3D &point, bool &ok)
{
    ok = false;
    ConversionRegistry &registry = conversions();
    QMutexLocker locker(&registry.mutex);
    const RealWorldToProjectiveFunction function = registry.toProjective;
    void *const userData = registry.toProjectiveData;
    locker.unlock();
    return function ? function(point, userData, ok) : QPointF();
}
