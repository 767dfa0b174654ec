#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include <QMutex>
#include <QMutexLocker>

/*!
 * The process-wide instance of a singleton factory, made on first use and
 * deleted by destroy() or when the library unloads. Factory must befriend
 * this class, since its constructor and destructor are not public.
 */
template<typename Factory> class huxFactorySingleton
{
public:
    ~huxFactorySingleton() { destroy(); }

    Factory *instance()
    {
        QMutexLocker locker(&m_mutex);
        if (!m_instance)
            m_instance = new Factory;
        return m_instance;
    }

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
    QMutex m_mutex;
    Factory *m_instance = nullptr;
};
