#pragma once

// Picture files made in the test that needs them, whole or damaged the way copies get damaged.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QtEndian>

namespace qvtest {

inline QByteArray PictureBytes(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        qFatal("cannot encode a %s fixture", format);
    return bytes;
}

// A shop logo: a red disc and a green bar on a transparent ground.
inline QImage LogoWithTransparency(int width, int height)
{
    QImage logo(width, height, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 0));
    p.drawEllipse(QRect(2, 2, height - 4, height - 4));
    p.fillRect(QRect(height, height / 2 - 2, width - height - 2, 4), QColor(0, 255, 0));
    return logo;
}

// The first `fraction` of `bytes`: a copy cut short.
inline QByteArray CutShort(const QByteArray& bytes, double fraction)
{
    return bytes.left(qsizetype(bytes.size() * fraction));
}

// A PNG that declares `width` × `height` in its header and carries almost no pixel data: a reader
// that trusted the header would allocate the whole picture before finding out.
inline QByteArray PngHeaderOnly(quint32 width, quint32 height)
{
    auto crc = [](const QByteArray& data) {
        quint32 c = 0xFFFFFFFFu;
        for (char ch : data) {
            c ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto chunk = [&crc](const char* type, const QByteArray& body) -> QByteArray {
        QByteArray out(4, '\0');
        qToBigEndian(quint32(body.size()), out.data());
        const QByteArray typed = QByteArray(type) + body;
        out += typed;
        QByteArray sum(4, '\0');
        qToBigEndian(crc(typed), sum.data());
        return out + sum;
    };
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = 8; // 8 bits per channel
    ihdr[9] = 6; // RGBA
    const QByteArray nothing("\x78\x9c\x03\x00\x00\x00\x00\x01", 8); // an empty zlib stream
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", nothing) + chunk("IEND", {});
}

} // namespace qvtest
