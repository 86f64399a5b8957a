#include "replydispatcher.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDispatch, "qv.link.dispatch", QtWarningMsg)

namespace qv {

namespace {

int bcd(quint8 b)
{
    return (b >> 4) * 10 + (b & 0x0F);
}

// A brightness segment time is valid when it is a clock time; hour 255 marks a switched-off one.
bool segmentTimeValid(int hour, int minute)
{
    return hour == 255 || (hour < 24 && minute < 60);
}

} // namespace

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
        return;
    }
    auto at = [&](int offset) { return quint8(frame.at(offset)); };

    switch (letter) {
    case 'A':
        m_state.AckNumber = at(10);
        emit acknowledged(m_state.AckNumber);
        break;
    case 'R':
    case 's':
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
    case 'g': {
        ScreenParamsReply r;
        r.widthDiv8 = at(10);
        r.heightDiv8 = at(11);
        r.colour = char(at(12));
        r.inversion = char(at(13));
        r.oe = char(at(14));
        r.scanCode = char(at(15));
        r.mirror = char(at(16));
        r.decoder = char(at(19));
        r.major = at(20);
        r.minor = at(21);
        r.build = at(22);
        emit confirmed('g', 0);
        emit screenParamsRead(r);
        m_state.CardAnswered = true;
        emit cardAnswered();
        break;
    }
    case 'm': {
        std::array<int, 5> levels{};
        for (int i = 0; i < 5; ++i)
            levels[size_t(i)] = at(10 + i);
        emit speedsRead(levels);
        emit confirmed('m', 0);
        emit replyTextRequested();
        break;
    }
    case 'P': {
        const char d = char(at(10));
        if (d == '1' || d == '2')
            emit confirmed('P', d);
        emit outputTestReplied(d);
        emit replyTextRequested();
        break;
    }
    case 'h': {
        ClockReading r;
        r.year = 2000 + bcd(at(10));
        r.month = at(11);
        r.day = at(12);
        r.hour = at(13);
        r.minute = at(14);
        r.second = at(15);
        r.weekday = at(16);
        emit clockRead(r);
        emit confirmed('h', 0);
        break;
    }
    case 'i': {
        ClockDisplayReply r;
        r.format = char(at(10));
        r.entry = char(at(11));
        r.exit = char(at(12));
        r.colour = char(at(14));
        r.speed = at(15);
        r.stay = at(16);
        r.repeat = char(at(17));
        r.border = char(at(18));
        emit clockDisplayRead(r);
        emit confirmed('i', 0);
        emit replyTextRequested();
        break;
    }
    case 'u': {
        BrightnessReply r;
        r.mode = char(at(10));
        r.level = at(11);
        if (r.mode == '3') {
            for (int k = 0; k < 4; ++k) {
                const int base = 11 + 3 * k;
                BrightnessReply::Segment& s = r.segments[size_t(k)];
                s.hour = at(base);
                s.minute = at(base + 1);
                s.level = at(base + 2);
                s.on = s.hour != 255;
                if (!segmentTimeValid(s.hour, s.minute)) {
                    s.on = false;
                    r.applicable = k;
                    break;
                }
            }
        }
        emit brightnessRead(r);
        emit confirmed('u', 0);
        break;
    }
    default:
        break;
    }
}

QString ClockText(const ClockReading& r, int language, const QString& clockLabel, const QString& weekdayLabel)
{
    static const char* const kNames[7] = {"Sun", "Mon", "Tues", "Wed", "Thu", "Fri", "Sat"};
    QString weekday = QString::number(r.weekday);
    // The card keeps the weekday the clock command gave it: 1 Sunday to 7 Saturday. Naming byte 16
    // from 0 would call every Sunday "Mon"; a card that counts from 0 still gets Sunday for 0.
    if (language == 3 && r.weekday >= 0 && r.weekday <= 7)
        weekday = QString::fromLatin1(kNames[r.weekday == 0 ? 0 : r.weekday - 1]);
    return clockLabel + u' ' + QString::number(r.year) + u'-' + QString::number(r.month) + u'-' +
           QString::number(r.day) + QStringLiteral("  ") + QString::number(r.hour) + u':' + QString::number(r.minute) +
           u':' + QString::number(r.second) + u' ' + weekdayLabel + u' ' + weekday;
}

QString FirmwareVersionText(const ScreenParamsReply& r)
{
    return QStringLiteral("固件版本： ") + QStringLiteral("%1").arg(r.major, 2, 10, QLatin1Char('0')) + u'.' +
           QStringLiteral("%1").arg(r.minor, 2, 10, QLatin1Char('0')) + u'.' +
           QStringLiteral("%1").arg(r.build, 2, 10, QLatin1Char('0'));
}

} // namespace qv
