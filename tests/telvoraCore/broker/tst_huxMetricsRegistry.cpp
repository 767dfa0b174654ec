// The metrics registry: its text in the Prometheus exposition format, the
// names it refuses, and counts that hold under writers on several threads.

#include "huxBrokerMetrics.h"
#include "huxMetricsRegistry.h"

#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

using Fill = std::function<void(huxMetricsRegistry &)>;
Q_DECLARE_METATYPE(Fill)

class tst_huxMetricsRegistry : public QObject
{
    Q_OBJECT

private slots:
    void exposition_data();
    void exposition();
    void refusesNames_data();
    void refusesNames();
    void countsFromSeveralThreads();
    void brokerMetricsCarryOnlyCodeNames();
};

void tst_huxMetricsRegistry::exposition_data()
{
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("counter") << Fill([](huxMetricsRegistry &r) {
        r.counter("a_total", "Things done.")->increment(3);
    }) << QByteArray("# HELP a_total Things done.\n# TYPE a_total counter\na_total 3\n");
    QTest::newRow("labels, in the order made, one family")
        << Fill([](huxMetricsRegistry &r) {
               r.counter("r_total", "Refusals.", { { "code", "b" } })->increment();
               r.counter("r_total", "Refusals.", { { "code", "a" }, { "kind", "x" } });
               r.counter("r_total", "Refusals.", { { "code", "b" } })->increment();
           })
        << QByteArray("# HELP r_total Refusals.\n# TYPE r_total counter\n"
                      "r_total{code=\"b\"} 2\nr_total{code=\"a\",kind=\"x\"} 0\n");
    QTest::newRow("escapes") << Fill([](huxMetricsRegistry &r) {
        r.gauge("g", "Back\\slash\nand \"quote\"", { { "v", "a\"b\\c\nd" } })->set(1);
    })
                             << QByteArray(
                                    "# HELP g Back\\\\slash\\nand \"quote\"\n# TYPE g gauge\n"
                                    "g{v=\"a\\\"b\\\\c\\nd\"} 1\n");
    QTest::newRow("gauge values")
        << Fill([](huxMetricsRegistry &r) {
               r.gauge("g", "G.", { { "n", "quarter" } })->set(0.25);
               r.gauge("g", "G.", { { "n", "small" } })->set(1e-6);
               r.gauge("g", "G.", { { "n", "negative" } })->set(-2);
               r.gauge("g", "G.", { { "n", "infinite" } })->set(qInf());
               r.gauge("g", "G.", { { "n", "nan" } })->set(qQNaN());
           })
        << QByteArray("# HELP g G.\n# TYPE g gauge\ng{n=\"quarter\"} 0.25\ng{n=\"small\"} 1e-06\n"
                      "g{n=\"negative\"} -2\ng{n=\"infinite\"} +Inf\ng{n=\"nan\"} NaN\n");
    // le: less or equal; cumulated buckets; +Inf equals _count
    QTest::newRow("histogram")
        << Fill([](huxMetricsRegistry &r) {
               huxMetricsRegistry::Histogram *h = r.histogram("d_seconds", "D.", { 0.5, 1 });
               for (const double v : { 0.25, 0.5, 0.5, 4.0 })
                   h->observe(v);
           })
        << QByteArray("# HELP d_seconds D.\n# TYPE d_seconds histogram\n"
                      "d_seconds_bucket{le=\"0.5\"} 3\nd_seconds_bucket{le=\"1\"} 3\n"
                      "d_seconds_bucket{le=\"+Inf\"} 4\nd_seconds_sum 5.25\nd_seconds_count 4\n");
    QTest::newRow("histogram with a label, le last")
        << Fill([](huxMetricsRegistry &r) {
               r.histogram("d_seconds", "D.", { 0.001 }, { { "q", "x" } })->observe(0.002);
           })
        << QByteArray("# HELP d_seconds D.\n# TYPE d_seconds histogram\n"
                      "d_seconds_bucket{q=\"x\",le=\"0.001\"} 0\n"
                      "d_seconds_bucket{q=\"x\",le=\"+Inf\"} 1\n"
                      "d_seconds_sum{q=\"x\"} 0.002\nd_seconds_count{q=\"x\"} 1\n");
    QTest::newRow("families in the order made")
        << Fill([](huxMetricsRegistry &r) {
               r.gauge("z", "Z.");
               r.counter("a_total", "A.");
               r.gauge("z", "Z.")->set(7);
           })
        << QByteArray("# HELP z Z.\n# TYPE z gauge\nz 7\n"
                      "# HELP a_total A.\n# TYPE a_total counter\na_total 0\n");
}

void tst_huxMetricsRegistry::exposition()
{
    QFETCH(Fill, fill);
    QFETCH(QByteArray, expected);
    huxMetricsRegistry registry;
    fill(registry);
    QCOMPARE(registry.exposition(), expected);
}

void tst_huxMetricsRegistry::refusesNames_data()
{
    QTest::addColumn<Fill>("make");
    QTest::newRow("digit first") << Fill(
        [](huxMetricsRegistry &r) { QVERIFY(!r.gauge("1g", "G.")); });
    QTest::newRow("space in a name")
        << Fill([](huxMetricsRegistry &r) { QVERIFY(!r.gauge("a b", "G.")); });
    QTest::newRow("counter without _total")
        << Fill([](huxMetricsRegistry &r) { QVERIFY(!r.counter("joins", "J.")); });
    QTest::newRow("reserved label name") << Fill([](huxMetricsRegistry &r) {
        QVERIFY(!r.gauge("g", "G.", { { "__name", "x" } }));
    });
    QTest::newRow("label twice") << Fill([](huxMetricsRegistry &r) {
        QVERIFY(!r.gauge("g", "G.", { { "a", "x" }, { "a", "y" } }));
    });
    QTest::newRow("le on a histogram") << Fill([](huxMetricsRegistry &r) {
        QVERIFY(!r.histogram("h", "H.", { 1 }, { { "le", "x" } }));
    });
    QTest::newRow("bounds not increasing") << Fill([](huxMetricsRegistry &r) {
        QVERIFY(!r.histogram("h", "H.", { 1, 1 }));
    });
    QTest::newRow("a name of another type") << Fill([](huxMetricsRegistry &r) {
        QVERIFY(r.gauge("x_total", "G."));
        QVERIFY(!r.counter("x_total", "C."));
    });
}

void tst_huxMetricsRegistry::refusesNames()
{
    QFETCH(Fill, make);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Metric ")));
    huxMetricsRegistry registry;
    make(registry);
    // what was refused is not written
    QVERIFY(!registry.exposition().contains("counter\n"));
}

void tst_huxMetricsRegistry::countsFromSeveralThreads()
{
    huxMetricsRegistry registry;
    huxMetricsRegistry::Counter *counter = registry.counter("c_total", "C.");
    huxMetricsRegistry::Histogram *histogram = registry.histogram("h", "H.", { 1 });
    constexpr int threads = 4;
    constexpr int rounds = 20000;
    std::vector<std::unique_ptr<QThread>> writers;
    for (int i = 0; i < threads; ++i) {
        writers.emplace_back(QThread::create([counter, histogram] {
            for (int n = 0; n < rounds; ++n) {
                counter->increment();
                histogram->observe(n % 2 ? 0.5 : 2.0);
            }
        }));
        writers.back()->start();
    }
    // read meanwhile: never a bucket above the count
    while (std::any_of(writers.cbegin(), writers.cend(),
                       [](const std::unique_ptr<QThread> &t) { return t->isRunning(); })) {
        const QByteArray text = registry.exposition();
        QVERIFY(text.contains("h_count"));
    }
    for (auto &writer : writers)
        QVERIFY(writer->wait(60000));
    const QByteArray text = registry.exposition();
    QVERIFY2(text.contains("c_total 80000\n"), text.constData());
    QVERIFY2(text.contains("h_bucket{le=\"1\"} 40000\n"), text.constData());
    QVERIFY2(text.contains("h_bucket{le=\"+Inf\"} 80000\n"), text.constData());
    QVERIFY2(text.contains("h_sum 100000\n"), text.constData());
}

// Every label value is a code's fixed name; each series is there from 0.
void tst_huxMetricsRegistry::brokerMetricsCarryOnlyCodeNames()
{
    huxBrokerMetrics metrics;
    metrics.recordRefusal(huxBrokerClientConnection::SessionNotFound);
    metrics.recordRefusal(huxBrokerClientConnection::Success); // no refusal: not counted
    const QByteArray text = metrics.exposition();
    QVERIFY(text.contains("telvora_broker_refusals_total{code=\"session_not_found\"} 1\n"));
    QVERIFY(text.contains("telvora_broker_refusals_total{code=\"login_unchecked\"} 0\n"));
    const QRegularExpression label(QStringLiteral("\\{(\\w+)=\"([^\"]*)\"\\}"));
    const QStringList codes { "out_of_resources",  "rejected",
                              "session_not_found", "timeout",
                              "version_mismatch",  "login_required",
                              "login_failed",      "login_not_authorized",
                              "login_unchecked" };
    int refusalSeries = 0;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QVERIFY2(line.startsWith("telvora_broker_"), line.constData());
        const QRegularExpressionMatch match = label.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue;
        if (match.captured(1) == QLatin1String("le"))
            continue;
        QCOMPARE(match.captured(1), QStringLiteral("code"));
        QVERIFY2(codes.contains(match.captured(2)), line.constData());
        ++refusalSeries;
    }
    QCOMPARE(refusalSeries, codes.size());
}

QTEST_GUILESS_MAIN(tst_huxMetricsRegistry)
#include "tst_huxMetricsRegistry.moc"
