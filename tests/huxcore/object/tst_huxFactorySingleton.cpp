// The singleton holder's policies: made once under concurrent first use,
// belonging to the thread its rule names, and deleted when its lifetime ends. The cases
// that end an application run in a child process of this program, because
// only there can an application end while the test looks on.

#include "huxFactorySingleton.h"

#include <QCoreApplication>
#include <QProcess>
#include <QReadWriteLock>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// An instance that tells how often it was made and deleted, and where.
template<int Tag> class Probe : public QObject
{
public:
    static inline QAtomicInt made;
    static inline QAtomicInt deleted;
    static inline QThread *madeIn = nullptr;

private:
    friend class ::huxSingletonAccess;
    Probe()
    {
        madeIn = QThread::currentThread();
        made.ref();
    }
    ~Probe() override { deleted.ref(); }
};

using Shared = Probe<0>;
using GuiAskedFromWorkers = Probe<2>;
using Remade = Probe<3>;

huxFactorySingleton<Shared> shared;

// Starts a timer in its constructor, as the data controllers do.
class WithTimer : public QObject
{
public:
    static inline QAtomicPointer<QThread> firedIn;

private:
    friend class ::huxSingletonAccess;
    WithTimer()
    {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this,
                [] { firedIn.storeRelease(QThread::currentThread()); });
        timer->start(0);
    }
};
huxFactorySingleton<WithTimer, huxSingleton::Thread::Application> withTimer;
huxFactorySingleton<GuiAskedFromWorkers, huxSingleton::Thread::Application> guiAskedFromWorkers;
huxFactorySingleton<Remade> remade;

// Starts the callers together; each records what instance() gave it.
template<typename T> class Callers
{
public:
    Callers(int count, T *(*ask)())
        : m_results(count, nullptr)
    {
        m_gate.lockForWrite();
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back(QThread::create([this, i, ask] {
                m_gate.lockForRead();
                m_gate.unlock();
                m_results[i] = ask();
            }));
            m_threads.back()->start();
        }
        m_gate.unlock();
    }
    ~Callers()
    {
        for (const auto &thread : m_threads)
            thread->wait(30000);
    }
    // keeps the test's event loop running, as the application's would
    bool finished() const
    {
        for (const auto &thread : m_threads) {
            if (!thread->isFinished())
                return false;
        }
        return true;
    }
    QThread *thread(int index) const { return m_threads.at(std::size_t(index)).get(); }
    const QVector<T *> &results() const { return m_results; }

private:
    QReadWriteLock m_gate;
    std::vector<std::unique_ptr<QThread>> m_threads;
    QVector<T *> m_results;
};

// ---- run in a child process: an application that ends while we look on ----

const char scenarioOption[] = "--end-application";

using EndsWithApplication = Probe<10>;
using MadeInAnothersConstructor = Probe<11>;
using StaysForLibrary = Probe<12>;

huxFactorySingleton<EndsWithApplication, huxSingleton::Thread::Application,
                    huxSingleton::Lifetime::Application>
    endsWithApplication;
huxFactorySingleton<StaysForLibrary> staysForLibrary;
huxFactorySingleton<MadeInAnothersConstructor, huxSingleton::Thread::FirstCaller,
                    huxSingleton::Lifetime::Application>
    inner;

// Makes the inner one in its constructor and uses it in its destructor, so
// the inner one must be deleted after it.
bool innerAliveWhenOuterDeleted = false;
class Outer : public QObject
{
    friend class ::huxSingletonAccess;
    Outer() { inner.instance(); }
    ~Outer() override { innerAliveWhenOuterDeleted = !inner.isNull(); }
};
huxFactorySingleton<Outer, huxSingleton::Thread::FirstCaller, huxSingleton::Lifetime::Application>
    outer;

int fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

int endApplication(int argc, char **argv)
{
    {
        QCoreApplication application(argc, argv);
        endsWithApplication.instance();
        staysForLibrary.instance();
        // made again after destroy(): still ends with the application
        endsWithApplication.destroy();
        endsWithApplication.instance();
        outer.instance();
        QTimer::singleShot(0, &application, &QCoreApplication::quit);
        application.exec();
        if (endsWithApplication.isNull() || outer.isNull() || inner.isNull())
            return fail("deleted before the application ended");
    }
    if (!endsWithApplication.isNull() || EndsWithApplication::deleted.loadRelaxed() != 2)
        return fail("outlived the application");
    if (!outer.isNull() || !inner.isNull())
        return fail("two made together outlived the application");
    if (!innerAliveWhenOuterDeleted)
        return fail("the one made in another's constructor was deleted first");
    if (staysForLibrary.isNull())
        return fail("a library-lifetime instance ended with the application");

    // without an application the caller makes it; the next application ends it
    endsWithApplication.instance();
    if (EndsWithApplication::madeIn != QThread::currentThread())
        return fail("not made by the caller while no application exists");
    {
        QCoreApplication application(argc, argv);
        endsWithApplication.instance();
    }
    if (!endsWithApplication.isNull() || EndsWithApplication::made.loadRelaxed() != 3)
        return fail("made again, it outlived the next application");
    return 0;
}

} // namespace

class tst_huxFactorySingleton : public QObject
{
    Q_OBJECT

    template<typename T> static void checkMadeOnce(T *(*ask)())
    {
        const int callerCount = 16;
        Callers<T> callers(callerCount, ask);
        QTRY_VERIFY_WITH_TIMEOUT(callers.finished(), 60000);
        QCOMPARE(T::made.loadRelaxed(), 1);
        QVERIFY(callers.results().first());
        QCOMPARE(callers.results().count(callers.results().first()), callerCount);
        QCOMPARE(ask(), callers.results().first());
    }

private slots:
    void madeOnceUnderConcurrentFirstUse_data();
    void madeOnceUnderConcurrentFirstUse();
    void applicationRuleHandsItToTheApplicationThread();
    void firstCallerRuleMakesItInTheCallersThread();
    void destroyDeletesAndTheNextCallRemakes();
    void endsWithTheApplication();
};

void tst_huxFactorySingleton::madeOnceUnderConcurrentFirstUse_data()
{
    QTest::addColumn<bool>("applicationThread");
    QTest::newRow("first caller") << false;
    QTest::newRow("application's thread") << true;
}

void tst_huxFactorySingleton::madeOnceUnderConcurrentFirstUse()
{
    QFETCH(bool, applicationThread);
    if (applicationThread)
        checkMadeOnce<GuiAskedFromWorkers>([] { return guiAskedFromWorkers.instance(); });
    else
        checkMadeOnce<Shared>([] { return shared.instance(); });
}

void tst_huxFactorySingleton::applicationRuleHandsItToTheApplicationThread()
{
    Callers<WithTimer> worker(1, [] { return withTimer.instance(); });
    QTRY_VERIFY_WITH_TIMEOUT(worker.finished(), 60000);
    QCOMPARE(worker.results().first()->thread(), qApp->thread());
    // the timer its constructor started in the worker runs in the application's thread
    QTRY_VERIFY(WithTimer::firedIn.loadAcquire());
    QCOMPARE(WithTimer::firedIn.loadAcquire(), qApp->thread());
}

void tst_huxFactorySingleton::firstCallerRuleMakesItInTheCallersThread()
{
    QVERIFY(remade.isNull());
    Callers<Remade> worker(1, [] { return remade.instance(); });
    QTRY_VERIFY_WITH_TIMEOUT(worker.finished(), 60000);
    QCOMPARE(Remade::madeIn, worker.thread(0));
    QCOMPARE(worker.results().first()->thread(), worker.thread(0));
    remade.destroy();
}

void tst_huxFactorySingleton::destroyDeletesAndTheNextCallRemakes()
{
    QVERIFY(remade.isNull());
    const int madeBefore = Remade::made.loadRelaxed();
    const int deletedBefore = Remade::deleted.loadRelaxed();

    QVERIFY(remade.instance());
    QVERIFY(!remade.isNull());
    QCOMPARE(remade.instance(), remade.instance());
    remade.destroy();
    QVERIFY(remade.isNull());
    QCOMPARE(Remade::deleted.loadRelaxed(), deletedBefore + 1);
    remade.destroy(); // nothing left to delete
    QCOMPARE(Remade::deleted.loadRelaxed(), deletedBefore + 1);

    QVERIFY(remade.instance());
    QCOMPARE(Remade::made.loadRelaxed(), madeBefore + 2);
    remade.destroy();
}

void tst_huxFactorySingleton::endsWithTheApplication()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(scenarioOption) });
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], scenarioOption) == 0)
        return endApplication(argc, argv);
    QCoreApplication application(argc, argv);
    tst_huxFactorySingleton test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_huxFactorySingleton.moc"
