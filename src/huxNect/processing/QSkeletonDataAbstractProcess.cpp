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
// One registered sensor conversion. Registration and calls may come from
// different threads, so the pair is read and written under a lock; the
// function itself runs outside it.
template<typename Function> class Conversion
{
public:
    void set(Function function, void *userData)
    {
        QMutexLocker locker(&m_mutex);
        m_function = function;
        m_userData = userData;
    }

    // what the function returns, or a null result with ok false when none is registered
    template<typename Result, typename Point> Result convert(const Point &point, bool &ok)
    {
        ok = false;
        QMutexLocker locker(&m_mutex);
        const Function function = m_function;
        void *const userData = m_userData;
        locker.unlock();
        return function ? function(point, userData, ok) : Result();
    }

private:
    QMutex m_mutex;
    Function m_function = nullptr;
    void *m_userData = nullptr;
};

Conversion<QSkeletonDataAbstractProcess::ProjectiveToRealWorldFunction> &toRealWorld()
{
    static Conversion<QSkeletonDataAbstractProcess::ProjectiveToRealWorldFunction> conversion;
    return conversion;
}

Conversion<QSkeletonDataAbstractProcess::RealWorldToProjectiveFunction> &toProjective()
{
    static Conversion<QSkeletonDataAbstractProcess::RealWorldToProjectiveFunction> conversion;
    return conversion;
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
    toRealWorld().set(function, userData);
}

void QSkeletonDataAbstractProcess::registerRealWorlToProjectiveFunction(
    RealWorldToProjectiveFunction function, void *userData)
{
    toProjective().set(function, userData);
}

QVector3D QSkeletonDataAbstractProcess::convertProjectiveToRealWorld(const QPointF &point, bool &ok)
{
    return toRealWorld().convert<QVector3D>(point, ok);
}

QPointF QSkeletonDataAbstractProcess::convertRealWorldToProjective(const QVector3D &point, bool &ok)
{
    return toProjective().convert<QPointF>(point, ok);
}
