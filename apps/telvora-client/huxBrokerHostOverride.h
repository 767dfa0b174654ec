#pragma once

#include <QString>

/*!
 * The broker host an administrator sets for every user of the machine: the
 * key "brokerHost" of the system-wide INI file
 * "Velquist/Telvora-Streaming.conf", looked up in the folders of
 * XDG_CONFIG_DIRS (default /etc/xdg), first folder first. The user's own
 * configuration folder is not looked at.
 */
class huxBrokerHostOverride
{
public:
    //! The host, or an empty text when no file sets one.
    static QString value();
    //! The file the value is read from; empty when there is none.
    static QString filePath();

private:
    huxBrokerHostOverride() = delete;
};
