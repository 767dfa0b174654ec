#include "huxFailureRun.h"

huxFailureRun::huxFailureRun(Category category, const QString &what)
    : m_category(category)
    , m_what(what)
{ }

huxFailureRun::~huxFailureRun()
{
    succeed();
}

void huxFailureRun::fail(const QString &detail)
{
    if (m_count++ > 0)
        return;
    if (detail.isEmpty())
        qCWarning(m_category).noquote() << m_what;
    else
        qCWarning(m_category).noquote() << m_what + QLatin1String(": ") + detail;
}

void huxFailureRun::succeed()
{
    if (m_count > 1)
        qCInfo(m_category).noquote()
            << QStringLiteral("%1: %2 times in a row").arg(m_what).arg(m_count);
    m_count = 0;
}
