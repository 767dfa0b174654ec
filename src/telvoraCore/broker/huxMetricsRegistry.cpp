#include "huxMetricsRegistry.h"

#include "telvoraCoreLogging.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

bool isMetricName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z_:][a-zA-Z0-9_:]*$"));
    return pattern.match(name).hasMatch();
}

bool isLabelName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    return pattern.match(name).hasMatch() && !name.startsWith(QLatin1String("__"));
}

// Help texts escape the backslash and the line feed; label values the
// double quote too.
QByteArray escaped(const QString &text, bool quote)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (quote && c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out;
}

// {a="x",b="y"} with the extra label last; empty without labels
QByteArray labelText(const huxMetricsRegistry::Labels &labels,
                     const QPair<QString, QByteArray> &extra = {})
{
    if (labels.isEmpty() && extra.first.isEmpty())
        return QByteArray();
    QByteArray out("{");
    for (const auto &label : labels) {
        if (out.size() > 1)
            out += ',';
        out += label.first.toUtf8() + "=\"" + escaped(label.second, true) + '"';
    }
    if (!extra.first.isEmpty()) {
        if (out.size() > 1)
            out += ',';
        out += extra.first.toUtf8() + "=\"" + extra.second + '"';
    }
    return out + '}';
}

// std::atomic<double> has no fetch_add before C++20
void addTo(std::atomic<double> &sum, double value)
{
    double current = sum.load(std::memory_order_relaxed);
    while (!sum.compare_exchange_weak(current, current + value, std::memory_order_relaxed)) { }
}

} // namespace

struct huxMetricsRegistry::Family
{
    struct Child
    {
        Labels labels;
        std::unique_ptr<Counter> counter;
        std::unique_ptr<Gauge> gauge;
        std::unique_ptr<Histogram> histogram;
    };

    QString name;
    QString help;
    Type type = Type::Counter;
    std::vector<std::unique_ptr<Child>> children;
};

huxMetricsRegistry::Histogram::Histogram(const QVector<double> &upperBounds)
    : m_upperBounds(upperBounds)
    , m_buckets(new std::atomic<quint64>[size_t(upperBounds.size()) + 1])
{
    for (int i = 0; i <= upperBounds.size(); ++i)
        m_buckets[size_t(i)].store(0, std::memory_order_relaxed);
}

void huxMetricsRegistry::Histogram::observe(double value)
{
    // the first bucket whose bound is at least the value ("le": less or equal)
    const auto bound = std::lower_bound(m_upperBounds.cbegin(), m_upperBounds.cend(), value);
    m_buckets[size_t(bound - m_upperBounds.cbegin())].fetch_add(1, std::memory_order_relaxed);
    addTo(m_sum, value);
}

std::vector<quint64> huxMetricsRegistry::Histogram::bucketCounts() const
{
    std::vector<quint64> counts(size_t(m_upperBounds.size()) + 1);
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] = m_buckets[i].load(std::memory_order_relaxed);
    return counts;
}

huxMetricsRegistry::huxMetricsRegistry() = default;
huxMetricsRegistry::~huxMetricsRegistry() = default;

huxMetricsRegistry::Family *huxMetricsRegistry::family(const QString &name, const QString &help,
                                                       Type type, const Labels &labels,
                                                       const QVector<double> &upperBounds)
{
    QString problem;
    if (!isMetricName(name))
        problem = QStringLiteral("is no metric name");
    else if (type == Type::Counter && !name.endsWith(QLatin1String("_total")))
        problem = QStringLiteral("is a counter's name without \"_total\" at its end");
    for (int i = 0; problem.isEmpty() && i < labels.size(); ++i) {
        const QString &label = labels.at(i).first;
        if (!isLabelName(label) || (type == Type::Histogram && label == QLatin1String("le")))
            problem = QStringLiteral("has the label name \"%1\", which is none").arg(label);
        for (int j = 0; j < i; ++j) {
            if (labels.at(j).first == label)
                problem = QStringLiteral("has the label \"%1\" twice").arg(label);
        }
    }
    if (type == Type::Histogram) {
        for (int i = 0; problem.isEmpty() && i < upperBounds.size(); ++i) {
            if (!std::isfinite(upperBounds.at(i))
                || (i > 0 && upperBounds.at(i - 1) >= upperBounds.at(i)))
                problem = QStringLiteral("has bucket bounds that are not finite and increasing");
        }
    }
    for (const auto &existing : m_families) {
        if (problem.isEmpty() && existing->name == name && existing->type != type)
            problem = QStringLiteral("is the name of a metric of another type");
    }
    if (!problem.isEmpty()) {
        qCWarning(lcTelvoraCore).noquote() << "Metric" << name << problem;
        return nullptr;
    }
    for (const auto &existing : m_families) {
        if (existing->name == name)
            return existing.get();
    }
    m_families.push_back(std::make_unique<Family>());
    Family *made = m_families.back().get();
    made->name = name;
    made->help = help;
    made->type = type;
    return made;
}

huxMetricsRegistry::Counter *huxMetricsRegistry::counter(const QString &name, const QString &help,
                                                         const Labels &labels)
{
    QMutexLocker lock(&m_mutex);
    Family *owner = family(name, help, Type::Counter, labels, {});
    if (!owner)
        return nullptr;
    for (const auto &child : owner->children) {
        if (child->labels == labels)
            return child->counter.get();
    }
    owner->children.push_back(std::make_unique<Family::Child>());
    owner->children.back()->labels = labels;
    owner->children.back()->counter = std::make_unique<Counter>();
    return owner->children.back()->counter.get();
}

huxMetricsRegistry::Gauge *huxMetricsRegistry::gauge(const QString &name, const QString &help,
                                                     const Labels &labels)
{
    QMutexLocker lock(&m_mutex);
    Family *owner = family(name, help, Type::Gauge, labels, {});
    if (!owner)
        return nullptr;
    for (const auto &child : owner->children) {
        if (child->labels == labels)
            return child->gauge.get();
    }
    owner->children.push_back(std::make_unique<Family::Child>());
    owner->children.back()->labels = labels;
    owner->children.back()->gauge = std::make_unique<Gauge>();
    return owner->children.back()->gauge.get();
}

huxMetricsRegistry::Histogram *huxMetricsRegistry::histogram(const QString &name,
                                                             const QString &help,
                                                             const QVector<double> &upperBounds,
                                                             const Labels &labels)
{
    QMutexLocker lock(&m_mutex);
    Family *owner = family(name, help, Type::Histogram, labels, upperBounds);
    if (!owner)
        return nullptr;
    for (const auto &child : owner->children) {
        if (child->labels == labels)
            return child->histogram->upperBounds() == upperBounds ? child->histogram.get()
                                                                  : nullptr;
    }
    owner->children.push_back(std::make_unique<Family::Child>());
    owner->children.back()->labels = labels;
    owner->children.back()->histogram = std::make_unique<Histogram>(upperBounds);
    return owner->children.back()->histogram.get();
}

QByteArray huxMetricsRegistry::formatValue(double value)
{
    if (std::isnan(value))
        return QByteArrayLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QByteArrayLiteral("+Inf") : QByteArrayLiteral("-Inf");
    // whole numbers in full ("100000", not the shortest "1e+05"), as far as doubles hold them
    if (std::trunc(value) == value && std::fabs(value) < 9007199254740992.0)
        return QByteArray::number(qint64(value));
    char buffer[32];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, int(written.ptr - buffer));
}

QByteArray huxMetricsRegistry::exposition() const
{
    static const char *const typeNames[] = { "counter", "gauge", "histogram" };
    QMutexLocker lock(&m_mutex);
    QByteArray out;
    for (const auto &owner : m_families) {
        const QByteArray name = owner->name.toUtf8();
        out += "# HELP " + name + ' ' + escaped(owner->help, false) + '\n';
        out += "# TYPE " + name + ' ' + typeNames[int(owner->type)] + '\n';
        for (const auto &child : owner->children) {
            switch (owner->type) {
            case Type::Counter:
                out += name + labelText(child->labels) + ' '
                    + QByteArray::number(child->counter->value()) + '\n';
                break;
            case Type::Gauge:
                out += name + labelText(child->labels) + ' ' + formatValue(child->gauge->value())
                    + '\n';
                break;
            case Type::Histogram: {
                const Histogram &histogram = *child->histogram;
                const std::vector<quint64> counts = histogram.bucketCounts();
                quint64 cumulated = 0;
                for (size_t i = 0; i < counts.size(); ++i) {
                    cumulated += counts[i];
                    const QByteArray bound = i < size_t(histogram.upperBounds().size())
                        ? formatValue(histogram.upperBounds().at(int(i)))
                        : QByteArrayLiteral("+Inf");
                    out += name + "_bucket"
                        + labelText(child->labels, { QStringLiteral("le"), bound }) + ' '
                        + QByteArray::number(cumulated) + '\n';
                }
                out += name + "_sum" + labelText(child->labels) + ' ' + formatValue(histogram.sum())
                    + '\n';
                out += name + "_count" + labelText(child->labels) + ' '
                    + QByteArray::number(cumulated) + '\n';
                break;
            }
            }
        }
    }
    return out;
}

QByteArray huxMetricsRegistry::contentType()
{
    return QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8");
}
