#include "huxAdmissionSecret.h"

#include <QRandomGenerator>

#include <array>

QByteArray huxAdmissionSecret::generate()
{
    std::array<quint32, SizeInBytes / sizeof(quint32)> words;
    // the operating system's generator, not a seeded one
    QRandomGenerator::system()->fillRange(words.data(), int(words.size()));
    return QByteArray(reinterpret_cast<const char *>(words.data()), SizeInBytes);
}

bool huxAdmissionSecret::isWellFormed(const QByteArray &secret)
{
    return secret.size() == SizeInBytes;
}

QString huxAdmissionSecret::toText(const QByteArray &secret)
{
    if (!isWellFormed(secret))
        return QString();
    return QString::fromLatin1(secret.toHex());
}

QByteArray huxAdmissionSecret::fromText(const QString &text)
{
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    // fromHex() skips what is no digit: only a text that reads back the same is one
    if (!isWellFormed(bytes) || bytes.toHex() != text.toLower().toLatin1())
        return QByteArray();
    return bytes;
}

bool huxAdmissionSecret::matches(const QByteArray &presented, const QByteArray &expected)
{
    if (!isWellFormed(presented) || !isWellFormed(expected))
        return false;
    // every byte is looked at, whatever the first difference
    unsigned char difference = 0;
    for (int i = 0; i < SizeInBytes; ++i)
        difference |= static_cast<unsigned char>(presented.at(i) ^ expected.at(i));
    return difference == 0;
}
