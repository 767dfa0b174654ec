#include "huxUpdateChecker.h"
#include "huxUpdateChecker_p.h"

#include "huxcoreLogging.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVersionNumber>

namespace {

constexpr int AnswerTimeoutMs = 10000;
// an answer is a few lines of JSON; anything longer is not one
constexpr qint64 MaxAnswerBytes = 64 * 1024;

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

huxUpdateCheckerPrivate::huxUpdateCheckerPrivate(huxUpdateChecker *q)
    : q_ptr(q)
{ }

void huxUpdateCheckerPrivate::onReadyRead()
{
    answer += reply->readAll();
    if (answer.size() > MaxAnswerBytes) {
        qCDebug(lcHuxCore) << "Update server answer too long; ignored";
        answer.clear();
        reply->abort();
    }
}

void huxUpdateCheckerPrivate::onFinished()
{
    if (reply->error() == QNetworkReply::NoError) {
        answer += reply->readAll();
        evaluateAnswer(answer);
    } else {
        qCDebug(lcHuxCore) << "No answer from the update server:" << reply->errorString();
    }
    reply->deleteLater();
    finish();
}

void huxUpdateCheckerPrivate::finish()
{
    Q_Q(huxUpdateChecker);
    answer.clear();
    emit q->checkFinished();
}

void huxUpdateCheckerPrivate::evaluateAnswer(const QByteArray &answer)
{
    Q_Q(huxUpdateChecker);
    const QJsonObject object = QJsonDocument::fromJson(answer).object();
    const QString version = object.value(QLatin1String("version")).toString();
    const QUrl url(object.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    const QVersionNumber offered = QVersionNumber::fromString(version);
    if (offered.isNull()) {
        qCDebug(lcHuxCore) << "Update server answer without a version; ignored";
        return;
    }
    const QVersionNumber running =
        QVersionNumber::fromString(QCoreApplication::applicationVersion());
    if (offered <= running) {
        qCDebug(lcHuxCore) << "No update: the server offers" << version;
        return;
    }
    // the address is opened for the user: only a web page or download will do
    if (!isWebAddress(url)) {
        qCWarning(lcHuxCore) << "Update" << version << "offered at an address that is not a web"
                             << "address; ignored:" << url.toString();
        return;
    }
    qCInfo(lcHuxCore).noquote() << "Update available: version" << version << "at" << url.toString();
    emit q->updateAvailable(version, url.toString());
}

huxUpdateChecker::huxUpdateChecker(const QUrl &serverAddress, QObject *parent)
    : QObject(parent)
    , d_ptr(new huxUpdateCheckerPrivate(this))
{
    Q_D(huxUpdateChecker);
    d->serverAddress = serverAddress;
    d->network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

huxUpdateChecker::~huxUpdateChecker()
{
    Q_D(huxUpdateChecker);
    if (d->reply) {
        d->reply->disconnect();
        d->reply->abort();
    }
}

void huxUpdateChecker::setApplicationName(const QString &name)
{
    Q_D(huxUpdateChecker);
    d->applicationName = name;
}

QString huxUpdateChecker::applicationName() const
{
    Q_D(const huxUpdateChecker);
    return d->applicationName.isEmpty() ? QCoreApplication::applicationName() : d->applicationName;
}

QUrl huxUpdateChecker::requestUrl() const
{
    Q_D(const huxUpdateChecker);
    if (!isWebAddress(d->serverAddress))
        return QUrl();
    QUrl folder = d->serverAddress;
    if (!folder.path().endsWith(QLatin1Char('/')))
        folder.setPath(folder.path() + QLatin1Char('/'));
    return folder.resolved(QUrl(QUrl::toPercentEncoding(applicationName()) + ".json"));
}

void huxUpdateChecker::checkForUpdate()
{
    Q_D(huxUpdateChecker);
    if (d->reply) {
        qCDebug(lcHuxCore) << "Update check already under way";
        return;
    }
    const QUrl url = requestUrl();
    if (url.isEmpty()) {
        qCDebug(lcHuxCore) << "No update server configured";
        // finished in the event loop, as after a real check
        QMetaObject::invokeMethod(
            this, [d] { d->finish(); }, Qt::QueuedConnection);
        return;
    }
    qCDebug(lcHuxCore) << "Asking" << url.toString() << "for updates";
    QNetworkRequest request(url);
    request.setTransferTimeout(AnswerTimeoutMs);
    d->reply = d->network.get(request);
    connect(d->reply, &QNetworkReply::readyRead, this, [d] { d->onReadyRead(); });
    connect(d->reply, &QNetworkReply::finished, this, [d] { d->onFinished(); });
}
