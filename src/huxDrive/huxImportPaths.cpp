#include "huxImportPaths.h"

#include <QDir>

huxImportPaths::huxImportPaths(const QString &sourceRoot)
    : m_root(QDir::cleanPath(sourceRoot))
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

QString huxImportPaths::matchEntry(const QString &folder, const QString &name)
{
    auto cached = m_entriesByFolder.find(folder);
    if (cached == m_entriesByFolder.end()) {
        QHash<QString, QStringList> entries;
        const QStringList names =
            QDir(m_root + folder)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : names)
            entries[entry.toLower()].append(entry);
        cached = m_entriesByFolder.insert(folder, entries);
    }
    const QStringList candidates = cached->value(name.toLower());
    // the name as written when it exists, else the first that differs only in case
    return candidates.contains(name) || candidates.isEmpty() ? name : candidates.first();
}

QString huxImportPaths::resolveSource(const QString &reference)
{
    if (!isSafeReference(reference))
        return {};
    QString folder; // relative to the root: "" or "/A/B"
    QString resolved;
    const QStringList parts = reference.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        const QString name = matchEntry(folder, part);
        folder += QLatin1Char('/') + name;
        resolved += (resolved.isEmpty() ? QString() : QStringLiteral("/")) + name;
    }
    return resolved;
}
