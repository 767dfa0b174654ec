#include "huxImportPaths.h"

#include <QDir>
#include <QFileInfo>

huxImportPaths::huxImportPaths(const QString &sourceRoot)
    : m_root(QDir::cleanPath(sourceRoot))
    , m_canonicalRoot(QFileInfo(sourceRoot).canonicalFilePath())
{ }

bool huxImportPaths::isSafeReference(const QString &reference)
{
    if (reference.isEmpty() || reference.startsWith(QLatin1Char('/'))
        || reference.contains(QChar(0)))
        return false;
    const QStringList parts = reference.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

QString huxImportPaths::joined(const QString &folder, const QString &reference)
{
    return isSafeReference(reference) ? folder + QLatin1Char('/') + reference : QString();
}

QString huxImportPaths::matchEntry(const QString &folder, const QString &name)
{
    auto cached = m_entriesByFolder.find(folder);
    if (cached == m_entriesByFolder.end()) {
        QHash<QString, QString> entries;
        const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden
                                                         | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : names)
            entries.insert(entry.toLower(), entry);
        cached = m_entriesByFolder.insert(folder, entries);
    }
    return cached->value(name.toLower(), name);
}

QString huxImportPaths::resolveSource(const QString &reference)
{
    if (!isSafeReference(reference) || m_canonicalRoot.isEmpty())
        return {};
    QString path = m_root;
    const QStringList parts = reference.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        const QString exact = path + QLatin1Char('/') + part;
        path = QFileInfo::exists(exact) ? exact : path + QLatin1Char('/') + matchEntry(path, part);
    }
    // a link on the disc may point anywhere: what it leads to must stay inside
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString inside = m_canonicalRoot.endsWith(QLatin1Char('/'))
        ? m_canonicalRoot
        : m_canonicalRoot + QLatin1Char('/');
    if (!canonical.isEmpty() && !canonical.startsWith(inside))
        return {};
    return path;
}
