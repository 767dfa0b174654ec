#pragma once

#include "telvoraCore_export.h"

#include <QHostAddress>
#include <QObject>
#include <QScopedPointer>
#include <QString>

class huxTelvoraBroker;
class huxBrokerMonitoringPrivate;

/*!
 * The broker's monitoring endpoint: HTTP on an address and port apart from
 * the clients' (the settings monitoringAddress, 127.0.0.1 by default, and
 * monitoringPort, defaultPort() by default).
 *
 * - GET /healthz: 200 "ok" while the broker listens for clients and its
 *   session directory answers a statement within healthCheckDeadlineMs();
 *   503 with one line saying why otherwise.
 * - GET /metrics: the broker's metrics (huxBrokerMetrics) in the
 *   Prometheus text exposition format.
 * - HEAD of either; any other path 404, any other method 405.
 *
 * The HTTP side runs in a thread of its own (huxMonitoringHttpServer),
 * bounded against its peers, so that monitoring peers never take the
 * broker's thread nor its clients' places. Each request is handed to the
 * broker's thread by a queued signal and answered there without waiting
 * (the directory's statement runs on its own worker), by a queued call back.
 *
 * Lives in the broker's thread; the broker must outlive it.
 */
class TELVORACORE_EXPORT huxBrokerMonitoring : public QObject
{
    Q_OBJECT
public:
    explicit huxBrokerMonitoring(huxTelvoraBroker *broker, QObject *parent = nullptr);
    ~huxBrokerMonitoring() override;

    // 3480
    static int defaultPort();
    // how long the session directory gets to answer a health check
    static int healthCheckDeadlineMs();

    // portFromText() of "off", and of a text that is no port
    static constexpr int Off = -1;
    static constexpr int Invalid = -2;
    //! A port as the setting monitoringPort and "--monitoring-port" take it:
    //! 0 to 65535 (0: a free one), Off for "off", Invalid for anything else.
    static int portFromText(const QString &text);
    //! The setting monitoringPort, as written.
    static QString portSetting();
    //! The setting monitoringAddress; null, after one critical line, when it is no address.
    static QHostAddress addressFromSettings();

    //! Serves on the address and port (0: a free one); false, after one
    //! critical line, when it cannot listen there.
    bool start(const QHostAddress &address, int port);
    quint16 serverPort() const;

private:
    Q_DECLARE_PRIVATE(huxBrokerMonitoring)
    QScopedPointer<huxBrokerMonitoringPrivate> d_ptr;
};
