// The text that names the process holding a broker's lease, and the verdict
// that its holder has certainly ended.

#include "huxLeaseHolder.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <QtTest>

#include <cmath>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int ChildWaitMs = 10000;

// The fields of a holder's text, in the order the text has them.
struct Fields
{
    QString host; // percent-encoded
    QString boot;
    QString pidns;
    QString uid;
    QString pid;
    QString start;

    QString text() const
    {
        return QStringLiteral("v1 host=%1 boot=%2 pidns=%3 uid=%4 pid=%5 start=%6")
            .arg(host, boot, pidns, uid, pid, start);
    }
};

Fields fieldsOf(const QString &holder)
{
    static const QRegularExpression format(QStringLiteral(
        "^v1 host=([^ ]*) boot=([^ ]*) pidns=([^ ]*) uid=([^ ]*) pid=([^ ]*) start=([^ ]*)$"));
    const QRegularExpressionMatch match = format.match(holder);
    if (!match.hasMatch())
        return {};
    return { match.captured(1), match.captured(2), match.captured(3),
             match.captured(4), match.captured(5), match.captured(6) };
}

QString plusOne(const QString &number)
{
    return QString::number(number.toULongLong() + 1);
}

QString encoded(const QString &host)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(host));
}

// Clock ticks since the boot now, read from /proc/uptime: another kernel
// interface than the process's own start time.
double uptimeTicks()
{
    QFile file(QStringLiteral("/proc/uptime"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble() * double(::sysconf(_SC_CLK_TCK));
}

// Waits until process pid is a zombie, or the deadline passes.
bool becomesZombie(pid_t pid)
{
    QDeadlineTimer deadline(ChildWaitMs);
    while (!deadline.hasExpired()) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            if (line.mid(line.lastIndexOf(')') + 2, 1) == "Z")
                return true;
        }
        QThread::msleep(10);
    }
    return false;
}

} // namespace

class tst_huxLeaseHolder : public QObject
{
    Q_OBJECT

private slots:
    void currentNamesThisProcess();
    void childIsGoneOnlyOnceEnded();
    void zombieIsGone();
    void isGone_data();
    void isGone();
    void unparsableHolderIsNotGone_data();
    void unparsableHolderIsNotGone();
    void describe_data();
    void describe();
};

void tst_huxLeaseHolder::currentNamesThisProcess()
{
    const QString holder = huxLeaseHolder::current();
    const Fields own = fieldsOf(holder);
    QVERIFY2(!own.pid.isEmpty(), qPrintable(holder));
    QCOMPARE(own.host, encoded(QSysInfo::machineHostName()));
    QFile bootId(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    QVERIFY(bootId.open(QIODevice::ReadOnly));
    QCOMPARE(own.boot, QString::fromLatin1(bootId.readAll().trimmed()));
    QCOMPARE(own.boot, huxLeaseHolder::bootId());
    QCOMPARE(QStringLiteral("pid:[%1]").arg(own.pidns),
             QFile::symLinkTarget(QStringLiteral("/proc/self/ns/pid")).section('/', -1));
    QCOMPARE(own.uid, QString::number(::geteuid()));
    QCOMPARE(own.pid, QString::number(::getpid()));
    QVERIFY(!own.start.isEmpty());
    QVERIFY(own.start.toDouble() <= uptimeTicks());

    QVERIFY(!huxLeaseHolder::isGone(holder));
    QCOMPARE(huxLeaseHolder::processState(::getpid(), own.start.toULongLong()),
             huxLeaseHolder::ProcessState::Runs);
}

// The child's command name holds a ")" followed by what looks like a state
// and numbers: a reader that counts fields from the first ")" takes it for a
// zombie and reads the start time from the wrong field.
void tst_huxLeaseHolder::childIsGoneOnlyOnceEnded()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("x) Z 1 (y"));
    QVERIFY(QFile::link(QStringLiteral("/bin/cat"), program));

    const double before = uptimeTicks();
    QProcess child;
    child.start(program, QStringList());
    QVERIFY(child.waitForStarted(ChildWaitMs));
    const double after = uptimeTicks();
    const qint64 pid = child.processId();

    quint64 start = 0;
    QVERIFY(huxLeaseHolder::readStartTicks(pid, &start));
    QVERIFY2(
        double(start) >= std::floor(before) - 1 && double(start) <= std::ceil(after) + 1,
        qPrintable(QStringLiteral("%1 not within %2 to %3").arg(start).arg(before).arg(after)));

    Fields held = fieldsOf(huxLeaseHolder::current());
    held.pid = QString::number(pid);
    held.start = QString::number(start);
    QVERIFY(!huxLeaseHolder::isGone(held.text()));
    QCOMPARE(huxLeaseHolder::processState(pid, start), huxLeaseHolder::ProcessState::Runs);

    child.closeWriteChannel();
    QVERIFY(child.waitForFinished(ChildWaitMs));
    QVERIFY(huxLeaseHolder::isGone(held.text()));
    QCOMPARE(huxLeaseHolder::processState(pid, start), huxLeaseHolder::ProcessState::Ended);
    QVERIFY(!huxLeaseHolder::readStartTicks(pid, &start));
}

// A killed broker whose parent has not yet collected its exit status holds
// nothing any more.
void tst_huxLeaseHolder::zombieIsGone()
{
    int release[2];
    QCOMPARE(::pipe(release), 0);
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        // only async-signal-safe calls in the child of a threaded program
        char byte;
        ::close(release[1]);
        const ssize_t got = ::read(release[0], &byte, 1);
        ::_exit(got < 0 ? 1 : 0);
    }
    ::close(release[0]);
    quint64 start = 0;
    const bool startRead = huxLeaseHolder::readStartTicks(pid, &start);
    ::close(release[1]); // the child ends; nobody waits for it yet
    const bool zombie = becomesZombie(pid);

    Fields held = fieldsOf(huxLeaseHolder::current());
    held.pid = QString::number(pid);
    held.start = QString::number(start);
    const bool gone = huxLeaseHolder::isGone(held.text());
    const huxLeaseHolder::ProcessState state = huxLeaseHolder::processState(pid, start);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);

    QVERIFY(startRead);
    QVERIFY(zombie);
    QVERIFY(gone);
    QCOMPARE(state, huxLeaseHolder::ProcessState::Ended);
}

void tst_huxLeaseHolder::isGone_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("gone");

    const Fields own = fieldsOf(huxLeaseHolder::current());
    // this process's pid with another start time: the pid was used again
    Fields reused = own;
    reused.start = plusOne(own.start);
    QTest::newRow("this process") << own.text() << false;
    QTest::newRow("its pid, another start time") << reused.text() << true;

    Fields restarted = own;
    restarted.boot = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QTest::newRow("this host, another boot") << restarted.text() << true;
    restarted.start.clear();
    restarted.pidns = plusOne(own.pidns);
    QTest::newRow("this host, another boot, values of another kind") << restarted.text() << true;

    // each of these would be gone but for the one difference
    const auto variant = [&reused](QString Fields::*field, const QString &value) {
        Fields changed = reused;
        changed.*field = value;
        return changed.text();
    };
    QTest::newRow("another host") << variant(&Fields::host, QStringLiteral("other-host")) << false;
    QTest::newRow("another host, of spaces and unicode")
        << variant(&Fields::host, encoded(QStringLiteral("host %1 hôte 主机").arg(own.host)))
        << false;
    Fields elsewhereRestarted = restarted;
    elsewhereRestarted.host = QStringLiteral("other-host");
    QTest::newRow("another host, another boot") << elsewhereRestarted.text() << false;
    QTest::newRow("another pid namespace") << variant(&Fields::pidns, plusOne(own.pidns)) << false;
    QTest::newRow("another user") << variant(&Fields::uid, plusOne(own.uid)) << false;
    QTest::newRow("boot unknown") << variant(&Fields::boot, QString()) << false;
    QTest::newRow("pid namespace unknown") << variant(&Fields::pidns, QString()) << false;
    QTest::newRow("user unknown") << variant(&Fields::uid, QString()) << false;
    QTest::newRow("start unknown") << variant(&Fields::start, QString()) << false;
}

void tst_huxLeaseHolder::isGone()
{
    QFETCH(QString, holder);
    QFETCH(bool, gone);
    QCOMPARE(huxLeaseHolder::isGone(holder), gone);
}

// Each text differs from one that is gone (this process's pid with another
// start time) only in its form: a lenient reader would take a live broker's
// lease on a text it misread.
void tst_huxLeaseHolder::unparsableHolderIsNotGone_data()
{
    QTest::addColumn<QString>("holder");

    Fields gone = fieldsOf(huxLeaseHolder::current());
    gone.start = plusOne(gone.start);
    const QString text = gone.text();
    QVERIFY(huxLeaseHolder::isGone(text));

    const auto variant = [&gone](QString Fields::*field, const QString &value) {
        Fields changed = gone;
        changed.*field = value;
        return changed.text();
    };
    QTest::newRow("empty") << QString();
    QTest::newRow("an older broker's UUID") << QUuid::createUuid().toString();
    QTest::newRow("another version") << QString(text).replace(0, 2, QStringLiteral("v2"));
    QTest::newRow("version in capitals") << QString(text).replace(0, 2, QStringLiteral("V1"));
    QTest::newRow("space at the end") << text + QLatin1Char(' ');
    QTest::newRow("line feed at the end") << text + QLatin1Char('\n');
    QTest::newRow("two spaces") << QString(text).replace(QStringLiteral(" boot="),
                                                         QStringLiteral("  boot="));
    QTest::newRow("a field more") << text + QStringLiteral(" tty=1");
    QTest::newRow("a field less") << text.section(QLatin1Char(' '), 0, -2);
    QTest::newRow("fields swapped")
        << QStringLiteral("v1 boot=%1 host=%2 pidns=%3 uid=%4 pid=%5 start=%6")
               .arg(gone.boot, gone.host, gone.pidns, gone.uid, gone.pid, gone.start);
    // the host's first character written as %XX, which its canonical form never does
    const QByteArray firstByte = QUrl::fromPercentEncoding(gone.host.toLatin1()).toUtf8().left(1);
    QTest::newRow("host not in its canonical encoding")
        << variant(&Fields::host,
                   QLatin1Char('%') + QString::fromLatin1(firstByte.toHex().toUpper())
                       + encoded(QUrl::fromPercentEncoding(gone.host.toLatin1()).mid(1)));
    QTest::newRow("boot id with a slash") << variant(&Fields::boot, gone.boot + QLatin1Char('/'));
    QTest::newRow("pid 0") << variant(&Fields::pid, QStringLiteral("0"));
    QTest::newRow("negative pid") << variant(&Fields::pid, QStringLiteral("-1"));
    QTest::newRow("pid with a sign") << variant(&Fields::pid, QLatin1Char('+') + gone.pid);
    QTest::newRow("pid beyond any") << variant(&Fields::pid, QStringLiteral("4294967296"));
    QTest::newRow("pid missing") << variant(&Fields::pid, QString());
    QTest::newRow("start in hex") << variant(&Fields::start, QStringLiteral("0x10"));
    QTest::newRow("start beyond 64 bits")
        << variant(&Fields::start, QStringLiteral("18446744073709551616"));
    QTest::newRow("negative user") << variant(&Fields::uid, QStringLiteral("-1"));
    QTest::newRow("arabic-indic digits") << variant(&Fields::start, QStringLiteral("١٢"));
}

void tst_huxLeaseHolder::unparsableHolderIsNotGone()
{
    QFETCH(QString, holder);
    QVERIFY(!huxLeaseHolder::isGone(holder));
    QVERIFY(huxLeaseHolder::describe(holder).startsWith(QLatin1String("instance \"")));
}

void tst_huxLeaseHolder::describe_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("description");

    const auto holder = [](const QString &host) {
        return Fields { encoded(host),
                        QStringLiteral("d9032a30-6ab8-47ad-a231-125d2516430f"),
                        QStringLiteral("4026531836"),
                        QStringLiteral("1000"),
                        QStringLiteral("1234"),
                        QStringLiteral("5678") }
            .text();
    };
    QTest::newRow("plain host") << holder(QStringLiteral("host-a"))
                                << QStringLiteral("process 1234 on \"host-a\"");
    QTest::newRow("spaces") << holder(QStringLiteral("host a"))
                            << QStringLiteral("process 1234 on \"host a\"");
    QTest::newRow("unicode") << holder(QStringLiteral("hôte-ü 主机"))
                             << QStringLiteral("process 1234 on \"hôte-ü 主机\"");
    QTest::newRow("line break and quote")
        << holder(QStringLiteral("a\nb\"c")) << QStringLiteral("process 1234 on \"a\\nb\\\"c\"");
    QTest::newRow("an older broker's UUID")
        << QStringLiteral("{1f5a3c57-3d5e-4a8e-9a33-2b0c1d7e6f42}")
        << QStringLiteral("instance \"{1f5a3c57-3d5e-4a8e-9a33-2b0c1d7e6f42}\"");
    QTest::newRow("garbage with a line break")
        << QStringLiteral("x\ny") << QStringLiteral("instance \"x\\ny\"");
}

void tst_huxLeaseHolder::describe()
{
    QFETCH(QString, holder);
    QFETCH(QString, description);
    QCOMPARE(huxLeaseHolder::describe(holder), description);
}

QTEST_GUILESS_MAIN(tst_huxLeaseHolder)
#include "tst_huxLeaseHolder.moc"
