// The broker's counts of failed joins (per source, per short id, in total) and
// of failed logins (per source, per user name, no total).

#include "huxFailureLimiter.h"

#include <QtTest>

namespace {

constexpr huxFailureLimiter::Limits JoinLimits { 10, 5, 20, 60000 };
constexpr huxFailureLimiter::Limits LoginLimits { 10, 5, 0, 60000 };

// sources and ids of their own for each failure
QString source(int i)
{
    return QStringLiteral("127.0.1.%1").arg(i);
}
QString shortId(int i)
{
    return QStringLiteral("%1").arg(10000000 + i);
}

struct Failure
{
    QString source;
    QString shortId;
};

} // namespace

Q_DECLARE_METATYPE(QList<Failure>)

class tst_huxFailureLimiter : public QObject
{
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    void loginsBlocked_data();
    void loginsBlocked();
    void windowEnds();
};

void tst_huxFailureLimiter::blocks_data()
{
    QTest::addColumn<QList<Failure>>("failures");
    QTest::addColumn<QString>("warning"); // the one warning the last failure brings
    QTest::addColumn<QList<Failure>>("blocked");
    QTest::addColumn<QList<Failure>>("allowed");

    const Failure fresh { source(200), shortId(200) };
    QList<Failure> failures;

    for (int i = 0; i < 9; ++i)
        failures.append({ source(1), shortId(i) });
    QTest::newRow("9 from one source") << failures << QString() << QList<Failure>()
                                       << QList<Failure> { { source(1), shortId(100) }, fresh };
    failures.append({ source(1), shortId(9) });
    QTest::newRow("10 from one source")
        << failures << "^Peer 127\\.0\\.1\\.1: joins failed 10 times within 60 s"
        << QList<Failure> { { source(1), shortId(100) }, { source(1), QString("bad") } }
        << QList<Failure> { fresh, { source(2), shortId(0) } };

    failures.clear();
    for (int i = 0; i < 5; ++i)
        failures.append({ source(i), shortId(7) });
    QTest::newRow("one id 5 times from 5 sources")
        << failures << "^Joins of session id 10000007 failed 5 times within 60 s"
        << QList<Failure> { { source(100), shortId(7) } } << QList<Failure> { fresh };

    // texts that cannot name a session share one count
    failures.clear();
    for (int i = 0; i < 5; ++i)
        failures.append({ source(i), QStringLiteral("x%1").arg(i) });
    QTest::newRow("5 malformed ids") << failures << "^Joins of malformed session ids failed 5 times"
                                     << QList<Failure> { { source(100), QString("123") },
                                                         { source(100), QString("1234567890") } }
                                     << QList<Failure> { fresh };

    // guesses spread over many sources and ids cost as much as from one
    failures.clear();
    for (int i = 0; i < 19; ++i)
        failures.append({ source(i), shortId(i) });
    QTest::newRow("19 from 19 sources")
        << failures << QString() << QList<Failure>() << QList<Failure> { fresh };
    failures.append({ source(19), shortId(19) });
    QTest::newRow("20 from 20 sources")
        << failures << "^Joins failed 20 times within 60 s, from all addresses together"
        << QList<Failure> { fresh, { source(1), shortId(1) } } << QList<Failure>();
}

void tst_huxFailureLimiter::blocks()
{
    QFETCH(QList<Failure>, failures);
    QFETCH(QString, warning);
    QFETCH(QList<Failure>, blocked);
    QFETCH(QList<Failure>, allowed);

    huxFailureLimiter limiter(huxFailureLimiter::joins(), JoinLimits);
    for (const Failure &failure : qAsConst(failures)) {
        QVERIFY(!limiter.isBlocked(failure.source, failure.shortId));
        limiter.recordFailure(failure.source, failure.shortId);
    }
    // one warning however often a blocked join comes
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    for (int round = 0; round < 2; ++round) {
        for (const Failure &join : qAsConst(blocked))
            QVERIFY2(limiter.isBlocked(join.source, join.shortId),
                     qPrintable(join.source + " " + join.shortId));
        for (const Failure &join : qAsConst(allowed))
            QVERIFY2(!limiter.isBlocked(join.source, join.shortId),
                     qPrintable(join.source + " " + join.shortId));
    }
}

void tst_huxFailureLimiter::loginsBlocked_data()
{
    QTest::addColumn<QList<Failure>>("failures"); // shortId: the user name
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QList<Failure>>("blocked");
    QTest::addColumn<QList<Failure>>("allowed");

    const Failure fresh { source(200), QStringLiteral("fresh") };
    QList<Failure> failures;
    // the directory does not tell JDoe from jdoe, nor does the count
    for (const char *name : { "jdoe", "JDoe", " jdoe", "JDOE", "jdoe " })
        failures.append({ source(failures.size()), name });
    QTest::newRow("one user 5 times, in any case")
        << failures << "^Logins of user \"jdoe\" failed 5 times within 60 s"
        << QList<Failure> { { source(100), QStringLiteral("jDoe") } } << QList<Failure> { fresh };

    failures.clear();
    for (int i = 0; i < 10; ++i)
        failures.append({ source(1), QStringLiteral("user%1").arg(i) });
    QTest::newRow("10 from one source")
        << failures << "^Peer 127\\.0\\.1\\.1: logins failed 10 times within 60 s"
        << QList<Failure> { { source(1), QStringLiteral("other") } } << QList<Failure> { fresh };

    // a name that reaches a warning is quoted and escaped
    failures.clear();
    for (int i = 0; i < 5; ++i)
        failures.append({ source(i), QStringLiteral("evil\nline") });
    QTest::newRow("a name with a line break")
        << failures << "^Logins of user \"evil\\\\nline\" failed 5 times"
        << QList<Failure> { { source(100), QStringLiteral("evil\nline") } }
        << QList<Failure> { fresh };

    // no total: failures of many users from many addresses lock nobody else out
    failures.clear();
    for (int i = 0; i < 100; ++i)
        failures.append({ source(i), QStringLiteral("user%1").arg(i) });
    QTest::newRow("100 from 100 sources for 100 users")
        << failures << QString() << QList<Failure>() << QList<Failure> { fresh };
}

void tst_huxFailureLimiter::loginsBlocked()
{
    QFETCH(QList<Failure>, failures);
    QFETCH(QString, warning);
    QFETCH(QList<Failure>, blocked);
    QFETCH(QList<Failure>, allowed);

    huxFailureLimiter limiter(huxFailureLimiter::logins(), LoginLimits);
    for (const Failure &failure : qAsConst(failures)) {
        QVERIFY(!limiter.isBlocked(failure.source, failure.shortId));
        limiter.recordFailure(failure.source, failure.shortId);
    }
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    for (const Failure &login : qAsConst(blocked))
        QVERIFY(limiter.isBlocked(login.source, login.shortId));
    for (const Failure &login : qAsConst(allowed))
        QVERIFY(!limiter.isBlocked(login.source, login.shortId));
}

void tst_huxFailureLimiter::windowEnds()
{
    constexpr int WindowMs = 300;
    huxFailureLimiter limiter(huxFailureLimiter::joins(), { 10, 5, 2, WindowMs });
    limiter.recordFailure(source(1), shortId(1));
    limiter.recordFailure(source(2), shortId(2));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Joins failed 2 times"));
    QVERIFY(limiter.isBlocked(source(3), shortId(3)));

    QTRY_VERIFY_WITH_TIMEOUT(!limiter.isBlocked(source(3), shortId(3)), 10 * WindowMs);
    // a new window with counts of its own, and a warning of its own
    limiter.recordFailure(source(3), shortId(3));
    QVERIFY(!limiter.isBlocked(source(4), shortId(4)));
    limiter.recordFailure(source(4), shortId(4));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Joins failed 2 times"));
    QVERIFY(limiter.isBlocked(source(5), shortId(5)));
}

QTEST_GUILESS_MAIN(tst_huxFailureLimiter)
#include "tst_huxFailureLimiter.moc"
