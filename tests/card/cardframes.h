#pragma once

#include "link/framecodec.h"

#include <QByteArray>
#include <QList>

namespace cardtest {

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

inline QByteArray frame(char letter, const QByteArray& payload)
{
    return qv::BuildFrame(payload, letter);
}

// Splits reply bytes with the application's own receiver, so every reply we check is one the
// application accepts (length, checksum, end mark).
inline QList<QByteArray> appFrames(const QByteArray& bytes)
{
    qv::FrameReceiver rx;
    return rx.feed(bytes);
}

// A program block header as the stream builder writes it, with `data` after it.
inline QByteArray programFrame(int slot, int kind, const QByteArray& data, int pageMode = 1, int pageCount = 1,
                               int pageNumber = 1, char colour = '1', char font = '0', int stay = 5)
{
    QByteArray p;
    p.append(char(1)).append(char(1)).append(char(slot)).append(char(pageMode)).append(char(pageCount));
    p.append(char(pageNumber)).append('1').append('1').append(kind == 0 ? font : char(0)).append(colour);
    p.append(char(5)).append(char(stay)).append(char(1)).append('1').append(char(kind));
    p.append(QByteArray(6, 0));
    p.append(data);
    return frame('A', p);
}

} // namespace cardtest
