/*
 * Runs the card's side of the protocol in memory. feedAt hands each byte to the frame receiver
 * m_rx, and every frame it completes goes through handleFrame. handleFrame dispatches on the
 * letter to a handler that updates the stored state, emits a change signal and builds its answer
 * through reply(). The counters m_frames, m_programBlocks and m_replies drive the fault options,
 * and each fault fires on an exact count. Flash downloads keep a session in m_font or
 * m_firmwareImage across many frames, opened by 'r'/'S' and filled by 'R'/'s'.
 */
#include "virtualcard.h"

#include "encode/blocklayout.h"
#include "link/framecodec.h"
#include "link/ports.h"

#include <QLoggingCategory>
#include <QStringDecoder>

Q_LOGGING_CATEGORY(lcCard, "qv.card", QtWarningMsg)

namespace qv {

QString CardPage::text() const
{
    // A page's bytes are taken as GBK-encoded text.
    QStringDecoder decoder("GBK");
    return QString(decoder.decode(data));
}

VirtualCard::VirtualCard(QObject* parent) : VirtualCard(VirtualCardOptions{}, parent) {}

// By default the clock follows the host. The screen parameters come from the options, so a card
// can start set up for another panel.
VirtualCard::VirtualCard(const VirtualCardOptions& options, QObject* parent)
    : QObject(parent), m_options(options), m_source([] { return QDateTime::currentDateTime(); }),
      m_screen(options.screen)
{
    // The uptime timer gives feed() its timestamps for the receiver's silence limit.
    m_uptime.start();
}

int VirtualCard::RateForCode(int code)
{
    return qv::RateForCode(code);
}

QByteArray VirtualCard::feed(const QByteArray& bytes)
{
    return feedAt(bytes, m_uptime.elapsed());
}

QByteArray VirtualCard::feedAt(const QByteArray& bytes, qint64 monotonicMs)
{
    // Arrived must come before the bytes so that a stale partial frame is dropped first, rather
    // than joined to the new bytes.
    m_rx.Arrived(monotonicMs);
    QByteArray out;
    for (char c : bytes) {
        if (m_rx.Feed(quint8(c)))
            out += handleFrame(m_rx.frame());
    }
    return out;
}

// The payload is the status byte followed by the data. Status 0 is used for success, and 1 is used
// where a command digit is refused.
QByteArray VirtualCard::reply(char letter, const QByteArray& data, quint8 status)
{
    QByteArray payload;
    payload.append(char(status));
    payload.append(data);
    QByteArray frame = BuildFrame(payload, letter);
    ++m_replies;
    // Every reply built counts, including late ones, so with corruptEvery 3 the 3rd, 6th and 9th
    // replies are damaged. XOR with 0xFF always changes the byte.
    if (m_options.corruptEvery > 0 && m_replies % m_options.corruptEvery == 0) {
        // Damage the first data byte (or the status byte of a bare reply): the checksum no longer
        // matches and the receiver throws the frame away, as after noise on a long line.
        const int at = payload.size() > 1 ? 10 : 9;
        frame[at] = char(frame[at] ^ 0xFF);
        qCDebug(lcCard) << "corrupted reply" << letter;
    }
    return frame;
}

QByteArray VirtualCard::handleFrame(const QByteArray& frame)
{
    // A frame that holds no payload is not counted and gets no answer.
    if (frame.size() <= kFrameOverhead)
        return {};
    // Frames are counted even when the card is silent, so hangupAfter still fires.
    ++m_frames;
    const char letter = frame.at(kFrameLetterAt);
    if (m_options.silent) {
        // A card that has stopped answering still takes the bytes off the line.
        emit frameHandled(letter, false);
        if (m_options.hangupAfter > 0 && m_frames == m_options.hangupAfter)
            emit hangupRequested();
        return {};
    }
    const QByteArray p = frame.mid(kFrameHeader, frame.size() - kFrameOverhead);
    QByteArray out;
    switch (letter) {
    case 'A':
        // Program blocks are read at fixed frame offsets, so their handler gets the whole frame
        // rather than the payload.
        out = onProgramBlock(frame);
        break;
    case 'B':
        out = onAlarm(p);
        break;
    case 'D':
        out = onDelete(p);
        break;
    case 'G':
        out = onScreenParams(p);
        break;
    case 'g':
        out = readScreenParams();
        break;
    case 'H':
        out = onClock(p);
        break;
    case 'h':
        out = readClock();
        break;
    case 'I':
        out = onClockDisplay(p);
        break;
    case 'i':
        out = readClockDisplay();
        break;
    case 'K':
        out = onScreenControl(p);
        break;
    case 'M':
        out = onSpeeds(p);
        break;
    case 'm':
        out = readSpeeds();
        break;
    case 'O':
        out = onPower(p);
        break;
    case 'P':
        out = onOutputTest(p);
        break;
    case 'Q':
        out = onRate(p);
        break;
    case 'r':
    case 'S':
        out = onFlashStart(letter);
        break;
    case 'R':
    case 's':
        out = onFlashBlock(letter, p);
        break;
    case 'U':
        out = onBrightness(p);
        break;
    case 'u':
        out = readBrightness();
        break;
    default:
        // An unknown letter is still counted and reported as unanswered.
        qCDebug(lcCard) << "ignored letter" << letter;
        break;
    }
    emit frameHandled(letter, !out.isEmpty());
    // The reply to the N-th frame is still returned; the hang-up request follows frameHandled.
    if (m_options.hangupAfter > 0 && m_frames == m_options.hangupAfter)
        emit hangupRequested();
    return out;
}

QByteArray VirtualCard::onProgramBlock(const QByteArray& frame)
{
    // The header ends where the data begins; the data runs up to the checksum.
    if (frame.size() < kBlockFrameOverhead)
        return {};
    auto at = [&frame](int i) { return quint8(frame.at(i)); };
    const int slot = at(kBlockSlotAt);
    const int kind = at(kBlockKindAt);
    // A bad slot or content kind stores nothing and gets no answer.
    if (slot > kHighestProgramSlot || (kind != 0 && kind != 1))
        return {};
    CardPage page;
    page.slot = slot;
    page.pageMode = at(kBlockPageModeAt);
    page.pageCount = at(kBlockPageCountAt);
    page.pageNumber = at(kBlockPageNumberAt);
    page.entryEffect = at(kBlockEntryEffectAt);
    page.exitEffect = at(kBlockExitEffectAt);
    page.font = at(kBlockFontAt);
    page.colour = at(kBlockColourAt);
    page.speed = at(kBlockSpeedAt);
    page.stay = at(kBlockStayAt);
    page.repeat = at(kBlockRepeatAt);
    page.border = at(kBlockBorderAt);
    page.contentKind = kind;
    page.data = frame.mid(kBlockDataAt, frame.size() - kBlockFrameOverhead);
    // A block for an occupied slot replaces the page held there.
    m_pages[slot] = page;
    ++m_programBlocks;
    emit pagesChanged();
    // The three faults are tested in this order, so if two name the same block only the first
    // applies. In every case the block has already been stored.
    if (m_options.dropAck > 0 && m_programBlocks == m_options.dropAck) {
        qCDebug(lcCard) << "dropping the acknowledgement of block" << m_programBlocks;
        return {};
    }
    if (m_options.lateAck > 0 && m_programBlocks == m_options.lateAck) {
        qCDebug(lcCard) << "acknowledging block" << m_programBlocks << "late";
        emit lateReply(reply('A', QByteArray(1, char(slot))));
        return {};
    }
    if (m_options.wrongSlotAck > 0 && m_programBlocks == m_options.wrongSlotAck) {
        // Stored, but answered with the neighbouring slot, as a card that mixed up two blocks.
        const int other = (slot + 1) % (kHighestProgramSlot + 1);
        qCDebug(lcCard) << "acknowledging block" << m_programBlocks << "as slot" << other;
        return reply('A', QByteArray(1, char(other)));
    }
    return reply('A', QByteArray(1, char(slot)));
}

QByteArray VirtualCard::onDelete(const QByteArray& p)
{
    if (p.size() < 2)
        return {};
    const int first = quint8(p.at(0));
    const int last = quint8(p.at(1));
    // The pair 0, 0xFF clears every slot.
    if (first == 0 && last == 0xFF) {
        m_pages.clear();
    } else {
        if (first > last || first > kHighestProgramSlot)
            return {};
        // The range is inclusive, so 3..5 erases 3, 4 and 5. last may lie beyond the highest slot.
        // The card answers even when nothing was erased.
        m_pages.erase(m_pages.lower_bound(first), m_pages.upper_bound(last));
    }
    emit pagesChanged();
    return reply('D', {});
}

QByteArray VirtualCard::onAlarm(const QByteArray& p)
{
    if (p.size() < 12)
        return {};
    m_alarm.speed = quint8(p.at(0));
    m_alarm.stay = quint8(p.at(1));
    // Bytes 2 to 11 are not read here; the text may be empty.
    m_alarm.text = p.mid(12);
    m_alarm.set = true;
    emit settingsChanged();
    return reply('B', {});
}

QByteArray VirtualCard::onScreenControl(const QByteArray& p)
{
    const char digit = p.at(0);
    switch (digit) {
    case '1':
        m_screenOn = true;
        m_outputTest = 0;
        break;
    case '2':
        m_screenOn = false;
        break;
    case '3':
        // A restart comes back with the screen on and any flash session abandoned.
        m_screenOn = true;
        m_outputTest = 0;
        m_font.open = false;
        m_firmwareImage.open = false;
        ++m_restarts;
        break;
    default:
        // An unknown digit is echoed with status 1, and the state and signals stay untouched.
        return reply('K', QByteArray(1, digit), 1);
    }
    emit settingsChanged();
    return reply('K', QByteArray(1, digit));
}

QByteArray VirtualCard::onOutputTest(const QByteArray& p)
{
    const char digit = p.at(0);
    if (digit != '1' && digit != '2')
        return reply('P', QByteArray(1, digit), 1);
    // This stores the character '1' or '2', not the number.
    m_outputTest = digit;
    emit settingsChanged();
    return reply('P', QByteArray(1, digit));
}

QByteArray VirtualCard::onRate(const QByteArray& p)
{
    const int code = quint8(p.at(0));
    // A code outside '1' to '7' gets no reply and keeps the rate.
    if (code < '1' || code > '7')
        return {};
    // The reply still leaves at the old rate; the carrier switches after writing it.
    QByteArray out = reply('Q', {});
    m_rate = code;
    // rateChanged is emitted before the caller has written the reply, so the carrier must hold the
    // switch until that reply has left.
    emit rateChanged(RateForCode(code));
    return out;
}

QByteArray VirtualCard::onFlashStart(char letter)
{
    FlashImage& image = letter == 'r' ? m_font : m_firmwareImage;
    // A new session: what the last download wrote stays in flash until the new file's first block.
    image.open = true;
    image.nextBlock = 1;
    if (letter == 'r') {
        image.announced = m_options.fontBlock;
        const quint32 b = quint32(m_options.fontBlock);
        const char size[4] = {char(b >> 24), char(b >> 16), char(b >> 8), char(b)};
        // The announced block size is sent big-endian, so 3072 goes out as 00 00 0C 00.
        return reply('r', QByteArray(size, 4));
    }
    return reply('S', {});
}

QByteArray VirtualCard::onFlashBlock(char letter, const QByteArray& p)
{
    // Block payload: 0x00, file size (4), block count (2), block number (2), data.
    FlashImage& image = letter == 'R' ? m_font : m_firmwareImage;
    // Once the last block closes the session, any further block, even a repeat of the last one,
    // gets no reply until a new start.
    if (!image.open || p.size() < 10 || p.at(0) != 0)
        return {};
    auto at = [&p](int i) { return quint32(quint8(p.at(i))); };
    const quint32 size = at(1) << 24 | at(2) << 16 | at(3) << 8 | at(4);
    const int total = int(at(5) << 8 | at(6));
    const int number = int(at(7) << 8 | at(8));
    const QByteArray data = p.mid(9);
    const QByteArray ack(QByteArray(1, char(number >> 8)) + char(number & 0xFF));

    if (number == 1) {
        // The first block fixes the file: its size, its count and (for firmware, whose block size the
        // card never announced) the block size.
        int block = letter == 'R' ? image.announced : (total == 1 ? int(size) : int(data.size()));
        // The count must be the ceiling of size over block size. For example, size 10000 with
        // blocks of 3072 needs (10000 + 3071) / 3072 = 4.
        if (size == 0 || block <= 0 || total != int((size + quint32(block) - 1) / quint32(block)))
            return {};
        // A repeated first block arrives here again and restarts the file from nothing.
        image.size = size;
        image.totalBlocks = total;
        image.blockSize = block;
        image.nextBlock = 1;
        image.complete = false;
        image.data.clear();
    } else if (number == image.nextBlock - 1 && size == image.size && total == image.totalBlocks) {
        // The previous block is acknowledged again without storing it twice.
        return reply(letter, ack); // a repeated block: it is already stored
    }
    if (number != image.nextBlock || size != image.size || total != image.totalBlocks)
        return {};
    // Only the last block may be short. In the example above it must hold 10000 - 3 * 3072 = 784
    // bytes.
    const qint64 expected = number < total ? image.blockSize : qint64(size) - qint64(total - 1) * image.blockSize;
    if (data.size() != expected)
        return {};
    image.data.append(data);
    ++image.nextBlock;
    if (number == total) {
        image.complete = true;
        image.open = false;
    }
    emit flashProgress(letter, number, total);
    return reply(letter, ack);
}

} // namespace qv
