#pragma once

#include <QMutex>
#include <QMutexLocker>

/*!
 * The process-wide instance of a singleton factory: made on first use,
 * deleted by destroy() or when the library holding the huxFactorySingleton
 * unloads. Every member is locked, so instance() may be called from any
 * thread.
 *
 * A factory keeps one huxFactorySingleton<Factory> in an anonymous namespace
 * of its source file and forwards its static instance(), destroy() and
 * isSingletonNull() to it. Factory's constructor and destructor stay
 * private or protected; the factory befriends this class instead:
 *
 * \code
 * class huxSensorFactory : public huxAbstractFactory
 * {
 *     ...
 * private:
 *     friend class huxFactorySingleton<huxSensorFactory>;
 *     huxSensorFactory();
 *     ~huxSensorFactory() override;
 * };
 *
 * namespace {
 * huxFactorySingleton<huxSensorFactory> singleton;
 * }
 * huxSensorFactory *huxSensorFactory::instance() { return singleton.instance(); }
 * \endcode
 */
template<typename Factory> class huxFactorySingleton
{
public:
    huxFactorySingleton() = default;
    ~huxFactorySingleton() { destroy(); }

    //! The instance, made on the first call after construction or destroy().
    Factory *instance()
    {
        QMutexLocker locker(&m_mutex);
        if (!m_instance)
            m_instance = new Factory;
        return m_instance;
    }

    //! Deletes the instance; the next instance() makes a new one.
    void destroy()
    {
        QMutexLocker locker(&m_mutex);
        Factory *factory = m_instance;
        m_instance = nullptr;
        delete factory;
    }

    bool isNull()
    {
        QMutexLocker locker(&m_mutex);
        return !m_instance;
    }

private:
    Q_DISABLE_COPY(huxFactorySingleton)
    QMutex m_mutex;
    Factory *m_instance = nullptr;
};
