/*
 * Turns each received card frame into state changes and signals by its command letter, then passes
 * it to the command job expecting that letter. DispatchReply checks the frame length against
 * LastOffsetRead, updates the shared ReplyState, emits the letter's signals, and only then calls
 * handOver. Jobs register through expect and leave the list once handed a reply or no longer
 * running.
 */
#include "replydispatcher.h"

#include "commandjob.h"

#include <QLoggingCategory>

// Debug messages in this category stay hidden unless logging is configured to show them.
Q_LOGGING_CATEGORY(lcDispatch, "qv.link.dispatch", QtWarningMsg)

namespace qv {

int ReplyDispatcher::LastOffsetRead(char letter)
{
    switch (letter) {
    case 'A':
        return 10;
    case 'R':
    case 's':
        return 11;
    case 'r':
        return 13;
    case 'S':
    case 'D':
    case 'G':
    case 'M':
    case 'H':
    case 'I':
    case 'U':
    case 'O':
    case 'Q':
        return 8;
    case 'K':
    case 'P':
        return 10;
    case 'g':
    case 'u':
        return 22;
    case 'm':
        return 14;
    case 'h':
        return 16;
    case 'i':
        return 18;
    default:
        return -1;
    }
}

void ReplyDispatcher::DispatchReply(const QByteArray& frame)
{
    // Frames under 12 bytes are dropped without any signal, and no job hears of them.
    if (frame.size() < 12)
        return;
    const char letter = frame.at(8);
    const int last = LastOffsetRead(letter);
    if (last < 0) {
        emit ignored(letter, QStringLiteral("no reply is handled for this letter"));
        return;
    }
    // The reply's data ends before the checksum and end mark.
    const int dataEnd = int(frame.size()) - 3;
    if (last >= dataEnd) {
        qCDebug(lcDispatch) << "reply" << letter << "too short:" << frame.size() << "bytes";
        emit ignored(letter, QStringLiteral("reply too short: %1 bytes").arg(frame.size()));
        // The waiting job is still handed the frame, marked unreadable.
        handOver(letter, frame, false);
        return;
    }
    // Bytes are read as unsigned so shifting values of 0x80 and above cannot sign-extend into the
    // higher bits.
    auto at = [&](int offset) { return quint8(frame.at(offset)); };

    switch (letter) {
    case 'A':
        m_state.AckNumber = at(10);
        emit acknowledged(m_state.AckNumber);
        break;
    case 'R':
    case 's':
        // Two bytes, high first: 0x01 then 0x02 give 258.
        m_state.AckNumber = quint16(at(10) << 8 | at(11));
        emit acknowledged(m_state.AckNumber);
        break;
    case 'r':
        m_state.BlockSizeReply = quint32(at(10)) << 24 | quint32(at(11)) << 16 | quint32(at(12)) << 8 | at(13);
        emit blockSizeReceived(m_state.BlockSizeReply);
        break;
    case 'S':
        m_state.FlashReady = true;
        emit flashReady();
        break;
    case 'D':
        m_state.DeletionDone = true;
        emit deletionDone();
        break;
    case 'K': {
        const int status = at(9);
        const char d = char(at(10));
        // screenControlReplied below fires for any status; only this status and digit confirm.
        if (status == 0 && d >= '1' && d <= '3')
            emit confirmed('K', d);
        emit screenControlReplied(status, d);
        emit replyTextRequested();
        break;
    }
    case 'G':
    case 'M':
    case 'H':
    case 'I':
    case 'U':
    case 'O':
        emit confirmed(letter, 0);
        emit replyTextRequested();
        break;
    case 'Q':
        emit confirmed('Q', 0);
        emit rateChanged();
        break;
    case 'g':
        emit confirmed('g', 0);
        m_state.CardAnswered = true;
        emit cardAnswered();
        break;
    case 'm':
        emit confirmed('m', 0);
        emit replyTextRequested();
        break;
    case 'P': {
        const char d = char(at(10));
        // Unlike 'K', no status byte is checked here.
        if (d == '1' || d == '2')
            emit confirmed('P', d);
        emit replyTextRequested();
        break;
    }
    case 'h':
        emit confirmed('h', 0);
        break;
    case 'i':
        emit confirmed('i', 0);
        emit replyTextRequested();
        break;
    case 'u':
        emit confirmed('u', 0);
        break;
    default:
        break;
    }
    // Runs after every case, so the job sees the updated state and the signals have already gone
    // out.
    handOver(letter, frame, true);
}

void ReplyDispatcher::expect(CommandJob* job)
{
    if (!m_expecting.contains(job))
        m_expecting.append(job);
}

void ReplyDispatcher::handOver(char letter, const QByteArray& frame, bool readable)
{
    // Jobs that ended (or went) meanwhile wait for nothing any more.
    m_expecting.removeIf([](const QPointer<CommandJob>& job) { return !job || !job->isRunning(); });
    for (qsizetype i = 0; i < m_expecting.size(); ++i) {
        CommandJob* job = m_expecting.at(i);
        if (job->replyLetter() != letter || !job->isAwaiting())
            continue;
        // Removed before replied() is called, so one reply reaches one job; a job for this letter
        // that is not awaiting stays in the list.
        m_expecting.removeAt(i);
        job->replied(frame, readable);
        return;
    }
}

} // namespace qv
