#pragma once

#include "card/virtualcard.h"
#include "link/framecodec.h"
#include "link/transport.h"

#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace qvtest {

// The in-process card behind a port that can lose or change its replies: every frame written goes
// to the card, and its reply passes `answer` (frame sent, reply) on the way back, from the event
// loop as a port delivers it. An empty answer is a reply lost on the line.
class FilteredCard : public qv::Transport
{
public:
    std::function<QByteArray(const QByteArray& sent, const QByteArray& reply)> answer;
    QList<QByteArray> written;

    explicit FilteredCard(qv::VirtualCard* card) : m_card(card) {}

    bool open(int, QString*) override
    {
        m_open = true;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    QString name() const override { return QStringLiteral("filtered card"); }
    bool write(const QByteArray& bytes) override
    {
        if (!m_open || !m_card)
            return false;
        written.append(bytes);
        QByteArray reply = m_card->feed(bytes);
        if (answer)
            reply = answer(bytes, reply);
        if (!reply.isEmpty())
            QTimer::singleShot(0, this, [this, reply] {
                if (m_open)
                    emit bytesArrived(reply);
            });
        return true;
    }

private:
    QPointer<qv::VirtualCard> m_card;
    bool m_open = false;
};

// Letter of a frame, and the block number of a flash block frame ('R' / 's').
inline char letterOf(const QByteArray& frame)
{
    return frame.size() > qv::kFrameLetterAt ? frame.at(qv::kFrameLetterAt) : char(0);
}
inline int blockNumberOf(const QByteArray& frame)
{
    // Payload from offset 9: 00, size (4), count (2), number (2).
    return quint8(frame.at(9 + 7)) << 8 | quint8(frame.at(9 + 8));
}
// An acknowledgement as the card words it, for block `number`.
inline QByteArray Ack(char letter, int number)
{
    return qv::BuildFrame(QByteArray(1, 0) + char(number >> 8) + char(number & 0xFF), letter);
}

} // namespace qvtest
