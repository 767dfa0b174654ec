#pragma once

#include <QtGlobal>

//! A port on 127.0.0.1 that nothing listens on right now.
quint16 unusedPort();
//! The first of count consecutive ports on which nothing listens right now.
quint16 unusedPorts(int count);
//! A non-blocking socket listening on a free port of 127.0.0.1, that port in
//! *port; -1 when none could be had. The caller closes it.
int listenOnLoopback(quint16 *port);
