#include "huxAdmissionFile.h"

#include "huxAdmissionSecret.h"
#include "huxPrivateFile.h"

namespace {

// a thousand secrets, with their line ends
constexpr int MaxFileBytes = 1000 * (huxAdmissionSecret::TextLength + 2);

} // namespace

QList<QByteArray> huxAdmissionFile::read(const QString &path, QString *problem)
{
    QString why;
    const QByteArray contents = huxPrivateFile::read(path, MaxFileBytes, &why);
    if (contents.isNull()) {
        *problem = QStringLiteral("The admission file is refused: %1").arg(why);
        return {};
    }
    QList<QByteArray> secrets;
    const QList<QByteArray> lines = contents.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QByteArray secret = huxAdmissionSecret::fromText(QString::fromLatin1(line));
        if (secret.isEmpty()) {
            // never the line itself: it may be a secret with a typing error
            *problem = QStringLiteral("Line %1 of the admission file %2 is no admission secret "
                                      "(%3 hexadecimal digits)")
                           .arg(i + 1)
                           .arg(path)
                           .arg(huxAdmissionSecret::TextLength);
            return {};
        }
        secrets.append(secret);
    }
    if (secrets.isEmpty())
        *problem = QStringLiteral("The admission file %1 holds no admission secret: the server "
                                  "would let no client in")
                       .arg(path);
    return secrets;
}
