#pragma once

#include <QtGlobal>

//! A port on 127.0.0.1 that nothing listens on right now.
quint16 unusedPort();
//! The first of count consecutive ports on which nothing listens right now.
quint16 unusedPorts(int count);
