#include "loopbackServerThread.h"
#include "testPorts.h"

#include <QThread>

#include <unistd.h>

namespace testSupport {

namespace {

constexpr int StopTimeoutMs = 5000;

} // namespace

loopbackServerThread::loopbackServerThread(const char *name)
    : m_name(name)
{ }

loopbackServerThread::~loopbackServerThread()
{
    m_stop = true;
    if (m_thread && !m_thread->wait(StopTimeoutMs))
        qWarning("%s: the serving thread did not stop in time", m_name);
    if (m_listener >= 0)
        ::close(m_listener);
}

bool loopbackServerThread::listen(Serve serve)
{
    m_listener = listenOnLoopback(&m_port);
    if (m_listener < 0)
        return false;
    m_thread.reset(
        QThread::create([this, serve = std::move(serve)] { serve(m_listener, m_stop); }));
    m_thread->start();
    return true;
}

} // namespace testSupport
