#include "huxProcessStarter.h"
#include "huxProcessStarter_p.h"

#include "huxcoreLogging.h"

#include <QPointer>

huxProcessStarterPrivate::huxProcessStarterPrivate(huxProcessStarter *q, const QString &name,
                                                   const QString &programPath, bool captureOutput)
    : q_ptr(q)
    , name(name)
    , programPath(programPath)
    , captureOutput(captureOutput)
    , process(new QProcess(q))
{
    process->setProcessChannelMode(captureOutput ? QProcess::MergedChannels
                                                 : QProcess::ForwardedChannels);
}

void huxProcessStarterPrivate::onReadyRead()
{
    pendingOutput.append(process->readAllStandardOutput());
    emitLines(false);
}

void huxProcessStarterPrivate::onFinished(int exitCode, QProcess::ExitStatus status)
{
    Q_Q(huxProcessStarter);
    QPointer<huxProcessStarter> guard(q);
    if (captureOutput) {
        pendingOutput.append(process->readAllStandardOutput());
        emitLines(true);
        if (!guard)
            return;
    }
    const int code = status == QProcess::CrashExit ? -1 : exitCode;
    qCDebug(lcHuxCore) << "Process" << name << "ended with" << code;
    emit q->finished(code);
}

void huxProcessStarterPrivate::emitLines(bool flushAll)
{
    Q_Q(huxProcessStarter);
    // a receiver of notify may delete the starter
    QPointer<huxProcessStarter> guard(q);
    int start = 0;
    for (int end = pendingOutput.indexOf('\n'); end >= 0 && guard;
         end = pendingOutput.indexOf('\n', start)) {
        QByteArray line = pendingOutput.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        start = end + 1;
        emit q->notify(QString::fromUtf8(line));
    }
    if (!guard)
        return;
    pendingOutput.remove(0, start);
    if (flushAll && !pendingOutput.isEmpty()) {
        const QByteArray rest = pendingOutput;
        pendingOutput.clear();
        emit q->notify(QString::fromUtf8(rest));
    }
}

huxProcessStarter::huxProcessStarter(const QString &name, const QString &programPath,
                                     bool captureOutput, QObject *parent)
    : QObject(parent)
    , d_ptr(new huxProcessStarterPrivate(this, name, programPath, captureOutput))
{
    Q_D(huxProcessStarter);
    if (captureOutput) {
        connect(d->process, &QProcess::readyReadStandardOutput, this, [d] { d->onReadyRead(); });
    }
    connect(d->process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [d](int exitCode, QProcess::ExitStatus status) { d->onFinished(exitCode, status); });
}

huxProcessStarter::~huxProcessStarter()
{
    Q_D(huxProcessStarter);
    // nobody listens any more: stop quietly
    d->process->disconnect(this);
    if (isRunning())
        stop();
}

QString huxProcessStarter::name() const
{
    Q_D(const huxProcessStarter);
    return d->name;
}

QString huxProcessStarter::programPath() const
{
    Q_D(const huxProcessStarter);
    return d->programPath;
}

bool huxProcessStarter::start(const QStringList &arguments, int timeoutMs)
{
    Q_D(huxProcessStarter);
    if (d->process->state() != QProcess::NotRunning) {
        qCWarning(lcHuxCore) << "Process" << d->name << "is already running";
        return false;
    }
    d->pendingOutput.clear();
    d->process->start(d->programPath, arguments);
    if (!d->process->waitForStarted(timeoutMs)) {
        qCWarning(lcHuxCore) << "Process" << d->name
                             << "did not start:" << d->process->errorString();
        if (d->process->state() != QProcess::NotRunning) {
            d->process->kill();
            d->process->waitForFinished();
        }
        return false;
    }
    qCDebug(lcHuxCore) << "Process" << d->name << "started with pid" << d->process->processId();
    return true;
}

bool huxProcessStarter::isRunning() const
{
    Q_D(const huxProcessStarter);
    return d->process->state() == QProcess::Running;
}

void huxProcessStarter::stop(int graceMs)
{
    Q_D(huxProcessStarter);
    if (d->process->state() == QProcess::NotRunning)
        return;
    d->process->terminate();
    if (d->process->waitForFinished(graceMs))
        return;
    qCWarning(lcHuxCore) << "Process" << d->name << "ignored the request to end; killing it";
    d->process->kill();
    d->process->waitForFinished();
}

QProcess *huxProcessStarter::processInstance() const
{
    Q_D(const huxProcessStarter);
    return d->process;
}
