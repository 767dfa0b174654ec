#include "huxBrokerMonitoring.h"

#include "huxBrokerMetrics.h"
#include "huxListenAddress.h"
#include "huxLogText.h"
#include "huxMetricsRegistry.h"
#include "huxMonitoringHttpServer.h"
#include "huxMonitoringSettingKeys.h"
#include "huxSettingsManager.h"
#include "huxTelvoraBroker.h"
#include "telvoraCoreLogging.h"

#include <QPointer>
#include <QThread>

namespace {

constexpr int monitoringPort = 3480;
// A directory statement's deadline for a health check: a checker (a load
// balancer, systemd, Prometheus's 10 s scrape) waits a few seconds at most.
constexpr int healthDeadlineMs = 4000;
// the broker's answer comes within the statement's deadline; room for a busy thread
constexpr int answerDeadlineMs = healthDeadlineMs + 2000;
// how long the monitoring thread gets to end
constexpr int stopDeadlineMs = 5000;

const QString healthPath = QStringLiteral("/healthz");
const QString metricsPath = QStringLiteral("/metrics");

} // namespace

class huxBrokerMonitoringPrivate
{
public:
    // Broker's thread: the answer to request id, handed to the server's
    // thread by a queued call (the server may be gone by then: the call
    // is dropped with it).
    void answer(quint64 id, int status, const QByteArray &contentType, const QByteArray &body)
    {
        if (!server)
            return;
        QMetaObject::invokeMethod(
            server.data(),
            [server = server, id, status, contentType, body] {
                server->answer(id, status, contentType, body);
            },
            Qt::QueuedConnection);
    }
    // Broker's thread: a request the server handed on.
    void serve(quint64 id, const QString &path);

    huxTelvoraBroker *broker = nullptr;
    QObject *context = nullptr; // the front: answers come only while it lives
    QThread *thread = nullptr;
    QPointer<huxMonitoringHttpServer> server; // lives in thread
    quint16 port = 0;
};

void huxBrokerMonitoringPrivate::serve(quint64 id, const QString &path)
{
    const QByteArray text = QByteArrayLiteral("text/plain; charset=utf-8");
    if (path == metricsPath) {
        answer(id, 200, huxMetricsRegistry::contentType(), broker->metricsExposition());
        return;
    }
    broker->checkHealth(
        healthDeadlineMs, context, [this, id, text](bool healthy, const QString &reason) {
            answer(id, healthy ? 200 : 503, text, huxMonitoringHttpServer::plainText(reason));
        });
}

huxBrokerMonitoring::huxBrokerMonitoring(huxTelvoraBroker *broker, QObject *parent)
    : QObject(parent)
    , d_ptr(new huxBrokerMonitoringPrivate)
{
    Q_D(huxBrokerMonitoring);
    d->broker = broker;
    d->context = this;
}

huxBrokerMonitoring::~huxBrokerMonitoring()
{
    Q_D(huxBrokerMonitoring);
    if (!d->thread)
        return;
    // the server is deleted in its thread as the thread finishes
    d->thread->quit();
    if (!d->thread->wait(unsigned(stopDeadlineMs))) {
        qCWarning(lcTelvoraCore) << "The monitoring thread did not end within" << stopDeadlineMs
                                 << "ms: left to end on its own";
        return;
    }
    delete d->thread;
}

int huxBrokerMonitoring::defaultPort()
{
    return monitoringPort;
}

int huxBrokerMonitoring::healthCheckDeadlineMs()
{
    return healthDeadlineMs;
}

int huxBrokerMonitoring::portFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        return Off;
    bool isNumber = false;
    const int port = trimmed.toInt(&isNumber, 10);
    return isNumber && port >= 0 && port <= 65535 ? port : Invalid;
}

QString huxBrokerMonitoring::portSetting()
{
    return huxSettingsManager::instance()->valueAsString(huxSettings::Telvora::monitoringPort,
                                                         true);
}

QHostAddress huxBrokerMonitoring::addressFromSettings()
{
    const QString text = huxSettingsManager::instance()->valueAsString(
        huxSettings::Telvora::monitoringAddress, true);
    const QHostAddress address = huxListenAddress::fromText(text);
    if (address.isNull())
        qCCritical(lcTelvoraCore).noquote()
            << QStringLiteral("Setting %1 is %2, which is no address: it takes an IPv4 or IPv6 "
                              "address of this host, \"0.0.0.0\" (every IPv4 address) or \"::\" "
                              "(every address)")
                   .arg(huxSettings::Telvora::monitoringAddress.path(), huxLogText::quoted(text));
    return address;
}

bool huxBrokerMonitoring::start(const QHostAddress &address, int port)
{
    Q_D(huxBrokerMonitoring);
    if (d->thread) {
        qCWarning(lcTelvoraCore) << "The monitoring endpoint is already started";
        return false;
    }
    auto *server = new huxMonitoringHttpServer({ healthPath, metricsPath },
                                               { 4096, 5000, 16, answerDeadlineMs });
    if (!server->listen(address, quint16(port))) {
        qCCritical(lcTelvoraCore).noquote()
            << QStringLiteral("The monitoring endpoint cannot listen on %1 port %2 (settings %3 "
                              "and %4): %5")
                   .arg(address.toString())
                   .arg(port)
                   .arg(huxSettings::Telvora::monitoringAddress.path(),
                        huxSettings::Telvora::monitoringPort.path(), server->errorString());
        delete server;
        return false;
    }
    d->port = server->serverPort();
    // Made and listening here, then moved with its listening socket to a
    // thread of its own before that starts; deleted there as it finishes.
    d->thread = new QThread;
    d->thread->setObjectName(QStringLiteral("broker monitoring"));
    server->moveToThread(d->thread);
    connect(d->thread, &QThread::finished, server, &QObject::deleteLater);
    d->server = server;
    // server's thread -> broker's thread: a queued signal
    connect(
        server, &huxMonitoringHttpServer::requested, this,
        [d](quint64 id, const QString &path) { d->serve(id, path); }, Qt::QueuedConnection);
    d->thread->start();
    const QString where = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]:%2").arg(address.toString()).arg(d->port)
        : QStringLiteral("%1:%2").arg(address.toString()).arg(d->port);
    qCInfo(lcTelvoraCore).noquote()
        << QStringLiteral("Monitoring endpoint on http://%1 (/healthz, /metrics)").arg(where);
    if (!address.isLoopback())
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("The monitoring endpoint is open beyond this host (setting %1): "
                              "its metrics and health are readable by whoever reaches it")
                   .arg(huxSettings::Telvora::monitoringAddress.path());
    return true;
}

quint16 huxBrokerMonitoring::serverPort() const
{
    Q_D(const huxBrokerMonitoring);
    return d->port;
}
