#pragma once

#include <QLoggingCategory>
#include <QString>

/*!
 * Keeps a failure that repeats with every frame out of the log but once: the
 * first failure of a run is logged as a warning, the others are counted, and
 * when a success ends the run (or the object goes) one info line tells how
 * often it failed. A run of one failure adds no line.
 */
class huxFailureRun
{
public:
    using Category = const QLoggingCategory &(*)();

    //! what: the failure as the log names it ("Frame decode failed").
    huxFailureRun(Category category, const QString &what);
    ~huxFailureRun();

    //! Counts a failure; the first of a run is logged with its detail.
    void fail(const QString &detail = QString());
    //! Ends the current run, if any.
    void succeed();
    //! Failures in the current run.
    int count() const { return m_count; }

private:
    Q_DISABLE_COPY(huxFailureRun)
    const Category m_category;
    const QString m_what;
    int m_count = 0;
};
