#pragma once

#include "huxcore_export.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class DcmSpecificCharacterSet;

/*!
 * Turns the bytes of a DICOM text into a QString by the Specific Character
 * Set (0008,0005) in force for it, with DCMTK's converter, which knows every
 * term the C library's iconv can convert (single-byte sets, UTF-8, GB18030,
 * GBK and the ISO 2022 code extensions it supports). Without a term the
 * bytes are read as ISO 8859-1, as the files of writers that omit the term
 * hold them.
 *
 * A text in a term the converter refuses, or whose bytes do not convert,
 * stays readable: its ASCII characters are kept, and each run of other
 * bytes becomes one U+FFFD. The bytes of an ISO 2022 two-byte set count as
 * other bytes where they look like ASCII, delimiters too, up to the escape
 * sequence (or control character) that returns to ASCII. Such terms are
 * listed by unconvertible(), each once.
 */
class HUXCORE_TEST_EXPORT huxDicomTextDecoder
{
public:
    enum Kind {
        Text, // LO, SH, ST, LT, UT, UC: values separated by backslashes
        PersonName, // PN: components and groups restart the default set too
    };

    huxDicomTextDecoder();
    ~huxDicomTextDecoder();

    QString decode(const QByteArray &bytes, const QString &characterSet, Kind kind);
    // the terms whose texts could not be converted, in the order first met
    QStringList unconvertible() const { return m_unconvertible; }

private:
    Q_DISABLE_COPY(huxDicomTextDecoder)
    // the converter of a term, null when DCMTK cannot convert from it
    DcmSpecificCharacterSet *converter(const QString &characterSet);
    QString readable(const QByteArray &bytes) const;
    void noteUnconvertible(const QString &characterSet);

    QHash<QString, std::shared_ptr<DcmSpecificCharacterSet>> m_converters;
    QStringList m_unconvertible;
};
