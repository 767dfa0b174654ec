#pragma once

#include <QtGlobal>

namespace testSupport {

//! A port on which nothing listens right now, below the range the system
//! gives outgoing connections (so none of them takes it before the test's
//! server binds it); 0 when none was found.
quint16 unusedPort();
//! The first of count consecutive such ports; 0 when none were found.
quint16 unusedPorts(int count);
//! Nothing listens on port right now (a server could bind it).
bool nothingListensOn(quint16 port);
//! A non-blocking socket listening on a free port of 127.0.0.1, that port in
//! *port; -1 when none could be had. The caller closes it.
int listenOnLoopback(quint16 *port);

} // namespace testSupport
