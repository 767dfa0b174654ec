// The short session ids the broker draws.

#include "huxShortSessionId.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

class tst_huxShortSessionId : public QObject
{
    Q_OBJECT

private slots:
    void eightDigitsEvenlyDrawn();
    void noTwoProcessesDrawAlike();
};

void tst_huxShortSessionId::eightDigitsEvenlyDrawn()
{
    constexpr int Draws = 5000;
    const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    QSet<QString> ids;
    int leadingDigits[10] = {};
    for (int i = 0; i < Draws; ++i) {
        const QString id = huxShortSessionId::drawn();
        QVERIFY2(eightDigits.match(id).hasMatch(), qPrintable(id));
        ids.insert(id);
        ++leadingDigits[id.at(0).digitValue()];
    }
    // 5000 draws of 10^8 ids repeat 0.125 ids on average, 6 with a chance of 10^-8
    QVERIFY2(ids.size() > Draws - 6, qPrintable(QString::number(ids.size())));
    // leading zeros are kept, and no first digit is favoured: each comes
    // 500 times on average, below 350 or above 650 with a chance under 10^-10
    for (int digit = 0; digit < 10; ++digit)
        QVERIFY2(leadingDigits[digit] > 350 && leadingDigits[digit] < 650,
                 qPrintable(QStringLiteral("%1: %2").arg(digit).arg(leadingDigits[digit])));
}

// No fixed seed: a new process does not draw the ids of the last.
void tst_huxShortSessionId::noTwoProcessesDrawAlike()
{
    if (qEnvironmentVariableIsSet("SHORT_ID_DRAWS_ONLY")) {
        QStringList ids;
        for (int i = 0; i < 4; ++i)
            ids.append(huxShortSessionId::drawn());
        printf("%s\n", qPrintable(ids.join(QLatin1Char(' '))));
        return;
    }
    const auto drawsOfAProcess = [] {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SHORT_ID_DRAWS_ONLY"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(),
                      { QStringLiteral("noTwoProcessesDrawAlike") });
        if (!process.waitForFinished(30000))
            return QString();
        const QRegularExpressionMatch line =
            QRegularExpression(QStringLiteral("^([0-9]{8}( [0-9]{8}){3})$"),
                               QRegularExpression::MultilineOption)
                .match(QString::fromLatin1(process.readAllStandardOutput()));
        return line.captured(1);
    };
    const QString first = drawsOfAProcess();
    const QString second = drawsOfAProcess();
    QVERIFY(!first.isEmpty());
    QVERIFY(!second.isEmpty());
    QVERIFY2(first != second, qPrintable(first));
}

QTEST_GUILESS_MAIN(tst_huxShortSessionId)
#include "tst_huxShortSessionId.moc"
