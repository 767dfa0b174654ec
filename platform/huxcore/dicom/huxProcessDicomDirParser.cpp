#include "huxProcessDicomDirParser.h"

#include "huxDicomDirLinker.h"
#include "huxDicomDirScanner.h"
#include "huxDicomInput.h"
#include "huxStringListData.h"
#include "huxcoreLogging.h"

#include <QDebug>
#include <QFile>
#include <QVariant>

namespace {
// beyond the DICOMDIR of the largest disc (see huxDicomDirScanner), stored or inflated
constexpr qint64 maximumDicomDirBytes = qint64(2) << 30;

// a bound a caller set as a parameter, when it is tighter than the parser's own
template<typename T> T tightened(const QVariant &parameter, T bound)
{
    bool ok = false;
    const qint64 value = parameter.toLongLong(&ok);
    return ok && value >= 0 && value < qint64(bound) ? T(value) : bound;
}
} // namespace

QString huxProcessDicomDirParser::processIdentifier()
{
    return QStringLiteral("huxProcessDicomDirParser");
}

huxProcessDicomDirParser::huxProcessDicomDirParser(huxAbstractProcess *parent)
    : huxAbstractProcess(parent)
{ }

huxProcessDicomDirParser::~huxProcessDicomDirParser() = default;

QString huxProcessDicomDirParser::identifier() const
{
    return processIdentifier();
}

int huxProcessDicomDirParser::update()
{
    auto *paths = qobject_cast<huxStringListData *>(input(0));
    if (!paths || paths->data().isEmpty() || paths->data().constFirst().isEmpty()) {
        qCWarning(lcHuxCore) << "DICOMDIR parser: no DICOMDIR path given";
        return 1;
    }
    const QString path = paths->data().constFirst();
    if (!QFile::exists(path)) {
        qCWarning(lcHuxCore) << "DICOMDIR parser: no such file" << path;
        return 2;
    }
    return parse(path);
}

int huxProcessDicomDirParser::parse(const QString &path)
{
    // read in small chunks, never whole: memory grows with the records kept
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        qCWarning(lcHuxCore) << "DICOMDIR parser: cannot read" << path << ':' << file.errorString();
        return 2;
    }
    huxDicomInput input(&file,
                        tightened(parameter(QStringLiteral("maximumBytes")), maximumDicomDirBytes));
    const huxDicomDirScanner::Limits limits {
        tightened(parameter(QStringLiteral("maximumRecords")), huxDicomDirScanner::maximumRecords),
        tightened(parameter(QStringLiteral("maximumKeptTextBytes")),
                  huxDicomDirScanner::maximumKeptTextBytes)
    };
    huxDicomDirEntries entries;
    huxDicomDirScanner scanner(input, limits);
    if (!scanner.scan(entries)) {
        qCWarning(lcHuxCore) << "DICOMDIR parser: cannot read" << path << ':'
                             << scanner.errorString();
        return 2;
    }
    for (const QString &term : qAsConst(entries.unconvertible))
        qCWarning(lcHuxCore).noquote()
            << "DICOMDIR parser:" << path << ": the character set" << term
            << "cannot be converted; its texts show only their ASCII characters";
    huxDicomDirRecord record;
    huxDicomDirLinker linker(entries);
    if (!linker.link(record)) {
        qCWarning(lcHuxCore) << "DICOMDIR parser: cannot read" << path << ':'
                             << linker.errorString();
        return 2;
    }
    m_result.reset(new huxDicomDirData);
    m_result->setData(record);
    setOutput(m_result.data());
    return 0;
}
