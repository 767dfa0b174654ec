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
        QHash<QString, QStringList> entries;
        const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden
                                                         | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : names)
            entries[entry.toLower()].append(entry);
        cached = m_entriesByFolder.insert(folder, entries);
    }
    const QStringList candidates = cached->value(name.toLower());
    // the name as written when it exists, else the first that differs only in case
    return candidates.contains(name) || candidates.isEmpty() ? name : candidates.first();
}

bool huxImportPaths::liesInside(const QString &folder, const QString &path)
{
    const QString inside = m_canonicalRoot.endsWith(QLatin1Char('/'))
        ? m_canonicalRoot
        : m_canonicalRoot + QLatin1Char('/');
    auto known = m_folderInside.find(folder);
    if (known == m_folderInside.end()) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        known = m_folderInside.insert(folder,
                                      canonical.isEmpty() || canonical == m_canonicalRoot
                                          || canonical.startsWith(inside));
    }
    if (!known.value())
        return false;
    // a link on the disc may point anywhere: what it leads to must stay inside
    const QFileInfo file(path);
    if (!file.isSymLink())
        return true;
    const QString target = file.canonicalFilePath();
    return target.isEmpty() || target.startsWith(inside);
}

QString huxImportPaths::resolveSource(const QString &reference)
{
    if (!isSafeReference(reference) || m_canonicalRoot.isEmpty())
        return {};
    QString folder = m_root;
    QString path = m_root;
    const QStringList parts = reference.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        folder = path;
        path = folder + QLatin1Char('/') + matchEntry(folder, part);
    }
    return liesInside(folder, path) ? path : QString();
}
