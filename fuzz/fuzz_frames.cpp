// The application's side of the line: whatever bytes a card (or the noise on a cable) sends go
// through the link's receiver, its trace, the reply dispatcher and the administration's readings
// of the replies its read commands wait for (each given a reply only when it is long enough, as
// the dispatcher hands it to them).
//
// Input: one language byte, then chunks as the port delivers them. Each chunk is announced by a
// control byte: its low six bits + 1 are the chunk's length; bit 6 set means the chunk comes 64
// times over in one piece, as a talkative line repeats itself; bit 7 set means the line fell
// silent for longer than a frame may pause before the chunk arrived. Whatever comes, the trace
// stays within its bound.
#include "fuzzcommon.h"

#include "admin/brightness.h"
#include "admin/replies.h"
#include "link/framecodec.h"
#include "link/link.h"
#include "link/tracetext.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvfuzz::StartQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::Input in(data, size);
    const int language = in.byte() % 3 + 1;

    qv::Link link;
    qsizetype described = 0;
    QObject::connect(&link, &qv::Link::frameReceived, &link, [&described](const QByteArray& frame) {
        described += qv::DescribeReply(frame, true).size() + qv::DescribeReply(frame, false).size();
        described += qv::TraceRaw(frame).size() + qv::DescribeBlock(frame).size();
    });
    QObject::connect(&link, &qv::Link::frameReceived, &link, [&](const QByteArray& frame) {
        if (frame.size() < 12 || qv::ReplyDispatcher::LastOffsetRead(frame.at(8)) >= frame.size() - 3)
            return;
        switch (frame.at(8)) {
        case 'h':
            described += qv::ClockText(qv::ParseClockReply(frame), language, QStringLiteral("Card Time:"),
                                       QStringLiteral("Weekday:"))
                             .size();
            break;
        case 'g':
            described += qv::FirmwareVersionText(qv::ParseScreenParamsReply(frame)).size();
            break;
        case 'u': {
            const qv::BrightnessReply r = qv::ParseBrightnessReply(frame);
            described += r.valid() ? r.level : r.applicable;
            break;
        }
        default:
            break;
        }
    });

    qint64 now = 1000;
    while (!in.atEnd()) {
        const uint8_t control = in.byte();
        now += (control & 0x80) ? qv::kFrameSilenceMs + 1 : 1;
        QByteArray chunk = in.take((control & 0x3F) + 1);
        if (control & 0x40)
            chunk = chunk.repeated(64);
        link.receiveAt(chunk, now);
        if (link.receivedTrace().size() > 3 * qv::kReceivedTraceBytes)
            abort();
    }
    // Whatever the bytes were, the receiver must still take a good frame whole.
    link.receiveAt(QByteArray(), now + qv::kFrameSilenceMs + 1);
    int frames = 0;
    QObject::connect(&link, &qv::Link::frameReceived, &link, [&frames](const QByteArray&) { ++frames; });
    link.receiveAt(qv::BuildFrame(QByteArray("\x00\x01\x02", 3), 'A'), now + 2 * qv::kFrameSilenceMs + 2);
    if (frames != 1)
        abort();
    qvfuzz::Keep(described);
    return 0;
}
