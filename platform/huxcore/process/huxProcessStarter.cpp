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

namespace {

constexpr int MaxLineBytes = 64 * 1024;

// Where to cut text before `position` so that no UTF-8 character is split:
// the position itself, or the start of the character it falls into.
int characterStart(const QByteArray &text, int position, int lowest)
{
    const auto isContinuation = [&text](int i) {
        return (uchar(text.at(i)) & 0xC0) == 0x80;
    };
    // a character has at most three continuation bytes
    for (int i = position; i > lowest && i >= position - 3; --i) {
        if (!isContinuation(i))
            return i;
    }
    return position; // no valid UTF-8 here: cut at the limit
}

} // namespace

bool huxProcessStarterPrivate::emitText(int from, int to)
{
    Q_Q(huxProcessStarter);
    // a receiver of notify may delete the starter
    QPointer<huxProcessStarter> guard(q);
    emit q->notify(QString::fromUtf8(pendingOutput.constData() + from, to - from));
    return !guard.isNull();
}

void huxProcessStarterPrivate::emitLines(bool flushAll)
{
    int lineStart = 0;
    int scanFrom = scannedBytes;
    for (;;) {
        const int lineBreak = pendingOutput.indexOf('\n', scanFrom);
        int lineEnd = lineBreak >= 0 ? lineBreak : pendingOutput.size();
        if (lineBreak > lineStart && pendingOutput.at(lineBreak - 1) == '\r')
            --lineEnd;
        if (lineEnd - lineStart > MaxLineBytes) {
            const int cut = characterStart(pendingOutput, lineStart + MaxLineBytes, lineStart);
            if (!emitText(lineStart, cut))
                return;
            lineStart = cut;
            scanFrom = lineBreak >= 0 ? lineBreak : pendingOutput.size();
            continue;
        }
        if (lineBreak < 0) {
            scanFrom = pendingOutput.size();
            break;
        }
        if (!emitText(lineStart, lineEnd))
            return;
        lineStart = scanFrom = lineBreak + 1;
    }
    pendingOutput.remove(0, lineStart);
    scannedBytes = scanFrom - lineStart;
    if (flushAll && !pendingOutput.isEmpty()) {
        const int restBytes = pendingOutput.size();
        scannedBytes = 0;
        if (!emitText(0, restBytes))
            return;
        pendingOutput.clear();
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

int huxProcessStarter::maxLineBytes()
{
    return MaxLineBytes;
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
    d->scannedBytes = 0;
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
