#pragma once

#include <QString>

// The name of a network management status for the log ("NERR_UserNotFound"),
// or "[87]" for a status without a name here.
QString netApiStatusName(quint32 status);
