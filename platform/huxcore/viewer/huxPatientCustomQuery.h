#pragma once

#include <QString>
#include <QStringList>

/*!
 * A saved patient query of the browser: a name, a modality pattern (null:
 * any), a date range as a start offset and a length in days (-1 and 0: no
 * range), the source it searches and two lists of further criteria.
 */
class huxPatientCustomQuery
{
public:
    enum SearchSource { DefaultSource = 0, MediaSource = 1, CloudSource = 2, LocalSource = 4 };

    huxPatientCustomQuery() = default;
    huxPatientCustomQuery(const QString &name, const QString &modalities, int startOffsetDays,
                          int lengthDays, SearchSource source, const QStringList &criteria1,
                          const QStringList &criteria2)
        : m_name(name)
        , m_modalities(modalities)
        , m_startOffsetDays(startOffsetDays)
        , m_lengthDays(lengthDays)
        , m_source(source)
        , m_criteria1(criteria1)
        , m_criteria2(criteria2)
    { }

    const QString &name() const { return m_name; }
    const QString &modalities() const { return m_modalities; }
    int startOffsetDays() const { return m_startOffsetDays; }
    int lengthDays() const { return m_lengthDays; }
    SearchSource source() const { return m_source; }
    const QStringList &criteria1() const { return m_criteria1; }
    const QStringList &criteria2() const { return m_criteria2; }

private:
    QString m_name;
    QString m_modalities;
    int m_startOffsetDays = -1;
    int m_lengthDays = 0;
    SearchSource m_source = DefaultSource;
    QStringList m_criteria1;
    QStringList m_criteria2;
};
