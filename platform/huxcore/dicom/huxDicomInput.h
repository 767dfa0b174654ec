#pragma once

#include "huxcore_export.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

/*!
 * The bytes of a DICOM file read front to back in small chunks, so that a
 * file is never held whole in memory. From startInflating() on, the rest of
 * the file is a raw deflate stream (the deflated transfer syntax) and the
 * input delivers what it inflates to; a stream that ends before its last
 * block is damaged, however whole the bytes it inflated to look (DCMTK
 * refuses such a file too). position() counts the bytes delivered,
 * the way a DICOMDIR's record offsets count them: the stored bytes before the
 * inflation and the inflated ones after it.
 *
 * No more than a given number of bytes is ever delivered, nor read from the
 * device: a file that holds more, stored or once inflated, fails at that
 * point rather than being read (or inflated) to its end.
 */
class HUXCORE_TEST_EXPORT huxDicomInput
{
public:
    // device: open for reading, not owned
    huxDicomInput(QIODevice *device, qint64 maximumBytes);
    ~huxDicomInput();

    // exactly size bytes into data; false at the end, past the bound or on
    // a read or inflation error (see errorString())
    bool read(char *data, qint64 size);
    bool skip(qint64 size);
    // the next size bytes (a few), left to be read; false as read()
    bool peek(char *data, qint64 size);
    // whether no byte follows (false on an error)
    bool atEnd();
    qint64 position() const { return m_position; }
    // whether size more bytes stay within the bound
    bool mayDeliver(qint64 size) const { return size <= m_maximumBytes - m_position; }

    // inflates everything after the bytes read so far; false when zlib cannot start
    bool startInflating();

    QString errorString() const { return m_error; }

private:
    Q_DISABLE_COPY(huxDicomInput)
    class Inflater;

    qint64 available() const;
    // delivers size bytes, into data unless it is null
    bool take(qint64 size, char *data);
    // makes size bytes available without delivering them; false at the end,
    // past the bound or on an error
    bool ensure(qint64 size);
    // appends more bytes to what is available; false at the end or on an error
    bool fill();
    bool fillStored();
    bool fillInflated();
    bool fail(const QString &reason);

    QIODevice *m_device;
    const qint64 m_maximumBytes;
    qint64 m_position = 0;
    // read from the device so far
    qint64 m_storedRead = 0;
    // the stored bytes not yet taken by the consumer or the inflater
    QByteArray m_stored;
    qsizetype m_storedBegin = 0;
    std::unique_ptr<Inflater> m_inflater;
    // the inflated bytes not yet delivered
    QByteArray m_inflated;
    qsizetype m_inflatedBegin = 0;
    QString m_error;
};
