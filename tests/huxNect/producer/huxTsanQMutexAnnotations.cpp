// Qt's own library is not built with ThreadSanitizer, so it cannot see that
// QMutex orders the threads that take it, and reports every access under a
// contended QMutex as a race. The program defines QMutex::lock() and
// unlock() itself (the dynamic linker prefers them to Qt's), calls Qt's, and
// tells the sanitizer about the acquire and release.
#include <QMutex>

#include <dlfcn.h>

extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);

namespace {
template<typename Function> Function qtFunction(const char *symbol)
{
    void *function = dlsym(RTLD_NEXT, symbol);
    if (!function)
        qFatal("ThreadSanitizer build: %s not found in Qt", symbol);
    return reinterpret_cast<Function>(function);
}
} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    using Lock = void (*)(QMutex *);
    static const Lock qtLock = qtFunction<Lock>("_ZN6QMutex4lockEv");
    qtLock(this);
    __tsan_acquire(this);
}

void QMutex::unlock() noexcept
{
    using Unlock = void (*)(QMutex *);
    static const Unlock qtUnlock = qtFunction<Unlock>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    qtUnlock(this);
}
