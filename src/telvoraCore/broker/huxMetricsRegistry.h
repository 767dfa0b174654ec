#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QByteArray>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

/*!
 * Counters, gauges and histograms, written from any thread and read as one
 * text in the Prometheus text exposition format, version 0.0.4.
 *
 * A metric is made once, at set-up, by counter(), gauge() or histogram()
 * with its name, help text and labels; the object returned stays valid for
 * the registry's life and is updated lock-free (atomics) from any thread.
 * exposition() may run in another thread meanwhile: it reads each value
 * once, so a histogram read while it is observed may show a sum that misses
 * the latest observation, never a bucket above its _count.
 *
 * Names follow the format's rules (letters, digits, '_' and ':', no digit
 * first; label names without ':' and not starting with "__"); counters end
 * in "_total". A name that breaks them, or that another metric type already
 * has, gives a warning and null: the metric names are the program's own
 * constants, and a test of each set of them catches the mistake.
 */
class TELVORACORE_TEST_EXPORT huxMetricsRegistry
{
public:
    using Labels = QVector<QPair<QString, QString>>;

    class TELVORACORE_TEST_EXPORT Counter
    {
    public:
        void increment(quint64 by = 1) { m_value.fetch_add(by, std::memory_order_relaxed); }
        quint64 value() const { return m_value.load(std::memory_order_relaxed); }

    private:
        std::atomic<quint64> m_value { 0 };
    };

    class TELVORACORE_TEST_EXPORT Gauge
    {
    public:
        void set(double value) { m_value.store(value, std::memory_order_relaxed); }
        double value() const { return m_value.load(std::memory_order_relaxed); }

    private:
        std::atomic<double> m_value { 0.0 };
    };

    class TELVORACORE_TEST_EXPORT Histogram
    {
    public:
        //! upperBounds: finite and increasing; the bucket "+Inf" follows them.
        explicit Histogram(const QVector<double> &upperBounds);
        void observe(double value);
        const QVector<double> &upperBounds() const { return m_upperBounds; }
        //! Observations per bucket, not cumulated; the last is the "+Inf" bucket's.
        std::vector<quint64> bucketCounts() const;
        double sum() const { return m_sum.load(std::memory_order_relaxed); }

    private:
        const QVector<double> m_upperBounds;
        std::unique_ptr<std::atomic<quint64>[]> m_buckets;
        std::atomic<double> m_sum { 0.0 };
    };

    huxMetricsRegistry();
    ~huxMetricsRegistry();
    huxMetricsRegistry(const huxMetricsRegistry &) = delete;
    huxMetricsRegistry &operator=(const huxMetricsRegistry &) = delete;

    /*!
     * The metric of that name and labels, made at the first call. Metrics of
     * one name share its help text and type, and are written in the order
     * they were made, each name's after its "# HELP" and "# TYPE" lines.
     */
    Counter *counter(const QString &name, const QString &help, const Labels &labels = {});
    Gauge *gauge(const QString &name, const QString &help, const Labels &labels = {});
    Histogram *histogram(const QString &name, const QString &help,
                         const QVector<double> &upperBounds, const Labels &labels = {});

    //! Every metric, in the text exposition format (UTF-8, lines ended by '\n').
    QByteArray exposition() const;
    //! The Content-Type header of exposition().
    static QByteArray contentType();

    //! A value as the format writes it: "+Inf", "-Inf", "NaN", a whole
    //! number in full, or else the shortest text that reads back as the same double.
    static QByteArray formatValue(double value);

private:
    enum class Type { Counter, Gauge, Histogram };
    struct Family;
    Family *family(const QString &name, const QString &help, Type type, const Labels &labels,
                   const QVector<double> &upperBounds);

    mutable QMutex m_mutex; // guards the families' lists; the values are atomic
    std::vector<std::unique_ptr<Family>> m_families;
};
