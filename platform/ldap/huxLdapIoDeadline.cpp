#include "huxLdapIoDeadline.h"

#include <lber.h>
#include <poll.h>

#include <cerrno>

namespace huxLdapIoDeadline {

namespace {

// Above the socket provider (TCP, local socket), below TLS and SASL layers.
constexpr int LayerLevel = LBER_SBIOD_LEVEL_PROVIDER + 5;
constexpr ber_socket_t NoSocket = -1;

thread_local QDeadlineTimer callDeadline(QDeadlineTimer::Forever);

// Waits until the socket is ready for the events or the call's deadline has
// passed; false (errno ETIMEDOUT) on the deadline.
bool waitForSocket(Sockbuf_IO_Desc *sbiod, short events)
{
    if (callDeadline.isForever())
        return true;
    ber_socket_t fd = NoSocket;
    if (ber_sockbuf_ctrl(sbiod->sbiod_sb, LBER_SB_OPT_GET_FD, &fd) != 1 || fd == NoSocket)
        return true; // the layer below reports the missing socket
    for (;;) {
        pollfd watched { fd, events, 0 };
        const int ready = ::poll(&watched, 1, int(callDeadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            errno = ETIMEDOUT;
        return false;
    }
}

ber_slen_t boundedRead(Sockbuf_IO_Desc *sbiod, void *buffer, ber_len_t length)
{
    if (!waitForSocket(sbiod, POLLIN))
        return -1;
    return LBER_SBIOD_READ_NEXT(sbiod, buffer, length);
}

ber_slen_t boundedWrite(Sockbuf_IO_Desc *sbiod, void *buffer, ber_len_t length)
{
    if (!waitForSocket(sbiod, POLLOUT))
        return -1;
    return LBER_SBIOD_WRITE_NEXT(sbiod, buffer, length);
}

int passControl(Sockbuf_IO_Desc *sbiod, int option, void *argument)
{
    return LBER_SBIOD_CTRL_NEXT(sbiod, option, argument);
}

Sockbuf_IO boundedIo = { nullptr, nullptr, passControl, boundedRead, boundedWrite, nullptr };

int addLayer(LDAP *, Sockbuf *sockbuf, LDAPURLDesc *, sockaddr *, ldap_conncb *)
{
    return ber_sockbuf_add_io(sockbuf, &boundedIo, LayerLevel, nullptr) == 0 ? 0 : LDAP_LOCAL_ERROR;
}

void keepLayer(LDAP *, Sockbuf *, ldap_conncb *)
{
    // the layer goes with the connection's socket buffer
}

ldap_conncb connectionCallbacks { addLayer, keepLayer, nullptr };

} // namespace

bool install(LDAP *ld)
{
    return ::ldap_set_option(ld, LDAP_OPT_CONNECT_CB, &connectionCallbacks) == LDAP_OPT_SUCCESS;
}

CallDeadline::CallDeadline(const timeval *limit)
    : m_previous(callDeadline)
{
    callDeadline = limit ? QDeadlineTimer(qint64(limit->tv_sec) * 1000 + limit->tv_usec / 1000)
                         : QDeadlineTimer(QDeadlineTimer::Forever);
}

CallDeadline::~CallDeadline()
{
    callDeadline = m_previous;
}

} // namespace huxLdapIoDeadline
