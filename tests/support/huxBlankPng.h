#pragma once

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

#include <vector>

namespace testSupport {

/*!
 * A grey PNG file of `width` x `height` black pixels of `bitDepth` bits (8
 * or 16), compressed as it is written: a picture of a gigabyte takes a few
 * megabytes and no more memory than one row. For tests of readers that must
 * refuse a picture from its size alone. Empty when zlib fails.
 */
inline QByteArray blankGreyPng(quint32 width, quint32 height, int bitDepth)
{
    const auto chunk = [](QByteArray &file, const char *type, const QByteArray &data) {
        char length[4];
        qToBigEndian(quint32(data.size()), length);
        file.append(length, 4);
        const QByteArray typed = QByteArray(type, 4) + data;
        file.append(typed);
        char crc[4];
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()),
                                   uInt(typed.size()))),
                     crc);
        file.append(crc, 4);
    };
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = char(bitDepth);
    header[9] = 0; // grey
    chunk(file, "IHDR", header);

    // every row: filter type 0, then zeros
    const std::vector<Bytef> row(1 + std::size_t(width) * std::size_t(bitDepth / 8), 0);
    z_stream stream {};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        return QByteArray();
    QByteArray compressed;
    std::vector<Bytef> out(1 << 16);
    for (quint32 y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = const_cast<Bytef *>(row.data());
        stream.avail_in = last ? 0 : uInt(row.size());
        int status = Z_OK;
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(reinterpret_cast<const char *>(out.data()),
                              int(out.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (last && status == Z_OK));
    }
    deflateEnd(&stream);
    chunk(file, "IDAT", compressed);
    chunk(file, "IEND", QByteArray());
    return file;
}

} // namespace testSupport
