// The virtual card fed whatever an application might send: its receiver, every command handler
// and, at the end of each input, the drawing of what it stored. A card never crashes, whatever
// arrives on its line.
//
// Input: one byte choosing the card's fault switches, then chunks as in fuzz_frames: a control
// byte (low six bits + 1 the length, bit 7 a pause longer than a frame may take) and the chunk.
#include "fuzzcommon.h"

#include "card/ledrenderer.h"
#include "card/virtualcard.h"

#include <QDateTime>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvfuzz::StartQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::Input in(data, size);
    const uint8_t switches = in.byte();
    qv::VirtualCardOptions options;
    options.dropAck = switches & 0x03;
    options.corruptEvery = (switches >> 2) & 0x03;
    options.hangupAfter = (switches >> 4) & 0x03;
    options.fontBlock = (switches & 0x40) ? 64 : 3072;
    qv::VirtualCard card(options);
    // A fixed clock: the same input always meets the same card.
    const QDateTime start(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    card.setTimeSource([start] { return start; });

    qint64 now = 0;
    qsizetype replied = 0;
    while (!in.atEnd()) {
        const uint8_t control = in.byte();
        now += (control & 0x80) ? 501 : 1;
        replied += card.feedAt(in.take((control & 0x3F) + 1), now).size();
    }

    const qv::CardScreenParams& screen = card.screen();
    int drawn = 0;
    for (const auto& [slot, page] : card.pages())
        drawn += int(qv::led::RenderPage(page, screen).size());
    const QImage clock = qv::led::RenderClock(card.now(), card.clockDisplay(), screen.width(), screen.height(),
                                              screen.colour == '1');
    qvfuzz::Keep(replied + drawn + clock.width());
    return 0;
}
