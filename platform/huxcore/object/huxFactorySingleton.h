#pragma once

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

#include <type_traits>

//! The rules a process-wide instance follows; see huxFactorySingleton.
namespace huxSingleton {

//! The thread that makes the instance and that it belongs to.
enum class Thread {
    //! Made by the first caller, in its thread. For registries and watchers
    //! that any thread may ask first and that need no particular thread.
    FirstCaller,
    //! Belongs to the application's thread, whichever thread asks first. For
    //! objects with timers, state machines or signals that their receivers
    //! expect in the GUI thread, and that a sensor or copy worker may ask for
    //! before the GUI did. The first caller makes it and hands it to the
    //! application's thread before any caller gets it; timers its constructor
    //! started and events it posted go along. Nobody waits for the GUI
    //! thread, so a worker asking first cannot deadlock with a GUI thread that
    //! waits for that worker. The constructor must not make widgets.
    Application
};

//! When an instance that destroy() has not deleted is deleted.
enum class Lifetime {
    //! When the library holding the singleton unloads (at process exit for a
    //! linked library). For registries whose entries point into plug-ins and
    //! that callers may use until the very end.
    Library,
    //! When the QCoreApplication is destroyed (the next one, when none exists
    //! yet): its timers, connections and receiver windows must not outlive the
    //! application, and a destructor that writes files must run. Deleted in
    //! the reverse order of creation, so an instance made while another one's
    //! constructor ran goes after it.
    Application
};

} // namespace huxSingleton

template<typename T, huxSingleton::Thread ThreadRule = huxSingleton::Thread::FirstCaller,
         huxSingleton::Lifetime LifetimeRule = huxSingleton::Lifetime::Library>
class huxFactorySingleton;

/*!
 * Makes and deletes the instance of a singleton whose constructor and
 * destructor are private or protected. Such a class befriends this one (one
 * line, whatever its policies) instead of the holder template.
 */
class huxSingletonAccess
{
    template<typename T, huxSingleton::Thread, huxSingleton::Lifetime>
    friend class huxFactorySingleton;

    template<typename T> static T *make() { return new T; }
    template<typename T> static void remove(T *instance) { delete instance; }
};

/*!
 * The process-wide instance of a singleton: made on first use, deleted by
 * destroy() or at the end its Lifetime gives. Making and deleting are
 * serialized by one mutex; isNull() takes none. After destroy() (or the end of
 * an application) the next instance() makes a new instance, which follows the
 * same rules.
 *
 * A singleton keeps exactly one huxFactorySingleton in an anonymous namespace
 * of its source file and forwards its static instance(), destroy() and
 * isSingletonNull() to it:
 *
 * \code
 * class huxSensorFactory : public huxAbstractFactory
 * {
 *     ...
 * private:
 *     friend class huxSingletonAccess;
 *     huxSensorFactory();
 *     ~huxSensorFactory() override;
 * };
 *
 * namespace {
 * huxFactorySingleton<huxSensorFactory> singleton;
 * }
 * huxSensorFactory *huxSensorFactory::instance() { return singleton.instance(); }
 * \endcode
 *
 * A singleton whose constructor takes arguments passes a creator function.
 */
template<typename T, huxSingleton::Thread ThreadRule, huxSingleton::Lifetime LifetimeRule>
class huxFactorySingleton
{
    static_assert(ThreadRule == huxSingleton::Thread::FirstCaller
                      || std::is_base_of<QObject, T>::value,
                  "only a QObject belongs to a thread");

public:
    using Creator = T *(*)();

    // The private maker is named in the constructor's own initializer, where
    // this friend of huxSingletonAccess may use it: clang checks the access of
    // a name in a default argument where the constructor is called.
    huxFactorySingleton()
        : huxFactorySingleton(&huxSingletonAccess::make<T>)
    { }

    explicit huxFactorySingleton(Creator create)
        : m_create(create)
    {
        if constexpr (LifetimeRule == huxSingleton::Lifetime::Application)
            s_holder = this;
    }

    ~huxFactorySingleton()
    {
        destroy();
        if constexpr (LifetimeRule == huxSingleton::Lifetime::Application) {
            // a library unloaded before the application ends leaves no routine behind
            if (m_endsWithApplication)
                qRemovePostRoutine(&huxFactorySingleton::endWithApplication);
            s_holder = nullptr;
        }
    }

    //! The instance, made on the first call after construction or destroy().
    T *instance()
    {
        if (T *existing = m_instance.loadAcquire())
            return existing;
        QMutexLocker locker(&m_mutex);
        if (T *existing = m_instance.loadRelaxed())
            return existing;
        T *made = m_create();
        if constexpr (ThreadRule == huxSingleton::Thread::Application) {
            if (QCoreApplication *application = QCoreApplication::instance())
                made->moveToThread(application->thread());
        }
        if constexpr (LifetimeRule == huxSingleton::Lifetime::Application) {
            // registered after the constructor ran, so that singletons it
            // made are deleted after this one
            if (!m_endsWithApplication) {
                m_endsWithApplication = true;
                qAddPostRoutine(&huxFactorySingleton::endWithApplication);
            }
        }
        m_instance.storeRelease(made);
        return made;
    }

    //! Deletes the instance; the next instance() makes a new one.
    void destroy()
    {
        QMutexLocker locker(&m_mutex);
        huxSingletonAccess::remove(m_instance.fetchAndStoreOrdered(nullptr));
    }

    bool isNull() const { return !m_instance.loadAcquire(); }

private:
    Q_DISABLE_COPY(huxFactorySingleton)

    static void endWithApplication()
    {
        if (!s_holder)
            return;
        QMutexLocker locker(&s_holder->m_mutex);
        s_holder->m_endsWithApplication = false;
        huxSingletonAccess::remove(s_holder->m_instance.fetchAndStoreOrdered(nullptr));
    }

    // the one holder of this instantiation, for the application's post routine
    static inline huxFactorySingleton *s_holder = nullptr;

    const Creator m_create;
    QMutex m_mutex;
    QAtomicPointer<T> m_instance;
    bool m_endsWithApplication = false;
};
