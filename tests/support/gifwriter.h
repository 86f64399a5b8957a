#pragma once

// Small animated GIFs made in the test that needs them: Qt reads GIF but cannot write it.

#include <QByteArray>
#include <QColor>
#include <QList>

namespace qvtest {

// A GIF of `colours.size()` frames, each `width` × `height` filled with its colour (frames past
// the 256th take the colours of the first 256 again). The pixel data
// is LZW-coded without compressing: a clear code before every run of literals keeps the code
// width at 9 bits, which every decoder must accept.
inline QByteArray GifOfFrames(int width, int height, const QList<QColor>& colours)
{
    QByteArray out("GIF89a");
    auto word = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    word(width);
    word(height);
    out.append(char(0xF7)); // global table of 256 entries
    out.append(char(0));
    out.append(char(0));
    for (int i = 0; i < 256; ++i) {
        const QColor c = i < colours.size() ? colours[i] : QColor(Qt::black);
        out.append(char(c.red()));
        out.append(char(c.green()));
        out.append(char(c.blue()));
    }
    // Loop for ever.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int f = 0; f < colours.size(); ++f) {
        out.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8); // 100 ms, no disposal
        out.append(char(0x2C));
        word(0);
        word(0);
        word(width);
        word(height);
        out.append(char(0));
        out.append(char(8)); // minimum code size
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        auto code = [&](int c) {
            bits |= quint32(c) << count;
            count += 9;
            while (count >= 8) {
                data.append(char(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        const int pixels = width * height;
        for (int p = 0; p < pixels; ++p) {
            if (p % 250 == 0)
                code(256);
            code(f % 256);
        }
        code(257);
        if (count > 0)
            data.append(char(bits & 0xFF));
        for (int at = 0; at < data.size(); at += 255) {
            const QByteArray piece = data.mid(at, 255);
            out.append(char(piece.size()));
            out.append(piece);
        }
        out.append(char(0));
    }
    out.append(char(0x3B));
    return out;
}

} // namespace qvtest
