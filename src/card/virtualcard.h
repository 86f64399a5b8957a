#pragma once

#include "card/cardreceiver.h"
#include "card/cardstate.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>

#include <array>

#include <functional>
#include <map>

namespace qv {

// Behaviour switches of the card, mostly faults for integration work.
struct VirtualCardOptions
{
    int dropAck = 0;      // never acknowledge the K-th program block (1-based; 0 = off)
    int wrongSlotAck = 0; // acknowledge the K-th program block with another slot's number (0 = off)
    int lateAck = 0;      // answer the K-th program block only through lateReply (0 = off)
    bool silent = false;  // take every frame off the line but neither act on it nor answer
    int corruptEvery = 0; // flip a byte of every N-th reply (0 = off)
    int hangupAfter = 0;  // ask the carrier to hang up after N frames (0 = off)
    int fontBlock = 3072; // block size the card announces for font libraries
    std::array<quint8, 3> firmware{1, 6, 0};
    // The screen parameters the card starts with, as a card set up for another panel would have
    // them (a card comes from the factory as a 64 x 32 single-colour panel).
    CardScreenParams screen;
};

// The controller card's side of the protocol, without any I/O: bytes go in, reply bytes come out.
// It keeps everything a card remembers (slots, settings, clock, flash images) and says when that
// changes so a display can follow.
class VirtualCard : public QObject
{
    Q_OBJECT
public:
    using TimeSource = std::function<QDateTime()>;

    explicit VirtualCard(QObject* parent = nullptr);
    explicit VirtualCard(const VirtualCardOptions& options, QObject* parent = nullptr);

    // Feeds bytes received now; returns the bytes of every reply they caused, in order.
    QByteArray feed(const QByteArray& bytes);
    // The same for bytes that arrived at `monotonicMs` on the card's own clock (uptimeMs()): a
    // partial frame the line left unfinished for the silence limit is dropped before them.
    QByteArray feedAt(const QByteArray& bytes, qint64 monotonicMs);
    qint64 uptimeMs() const { return m_uptime.elapsed(); }
    // Handles one complete, valid frame; returns its reply (empty when the card stays silent).
    QByteArray handleFrame(const QByteArray& frame);

    // Takes an export file as a card does from a USB stick at power-up: its old programs are
    // cleared, every record's block is stored, and each settings section whose update flag is set
    // is taken over as if its command had arrived (values the command would refuse leave that
    // setting alone). False, with the card untouched, for a file that is no export file.
    bool loadExport(const QByteArray& file, QString* error);

    // The clock runs with the host's time source, offset by what 'H' set; tests replace the source.
    void setTimeSource(TimeSource source);
    QDateTime now() const; // the card's current clock
    int weekday() const;   // 1 Sunday … 7 Saturday, as set by 'H' and advanced by the days since
    void setClock(const QDateTime& time, int weekday);

    const VirtualCardOptions& options() const { return m_options; }
    void setOptions(const VirtualCardOptions& options) { m_options = options; }

    // State as the card holds it.
    const std::map<int, CardPage>& pages() const { return m_pages; }
    const CardScreenParams& screen() const { return m_screen; }
    const std::array<int, 5>& speedLevels() const { return m_speeds; }
    const ClockDisplay& clockDisplay() const { return m_clockDisplay; }
    const Brightness& brightness() const { return m_brightness; }
    const CardPowerSchedule& power() const { return m_power; }
    const AlarmText& alarm() const { return m_alarm; }
    const FlashImage& font() const { return m_font; }
    const FlashImage& firmwareImage() const { return m_firmwareImage; }
    bool screenOn() const { return m_screenOn; }
    int outputTest() const { return m_outputTest; } // 0 none, '1' all high, '2' all low
    int rateCode() const { return m_rate; }         // '1' … '7'
    int restarts() const { return m_restarts; }
    int framesHandled() const { return m_frames; }
    int programBlocks() const { return m_programBlocks; }

    // Bit rate of a rate code ('1' 2400 … '7' 115200; anything else 115200).
    static int RateForCode(int code);

signals:
    void pagesChanged();
    void settingsChanged(); // screen, speeds, clock display, brightness, power, alarm, screen on/off
    void clockSet();
    void rateChanged(int baud); // after the reply to 'Q' has been produced
    void flashProgress(char letter, int block, int total);
    void hangupRequested(); // --hangup-after: the carrier should close now
    // --late-ack: the reply to the chosen block, for the carrier to send when it is late enough.
    // A carrier that does not listen drops it.
    void lateReply(const QByteArray& reply);
    void frameHandled(char letter, bool answered);

private:
    QByteArray reply(char letter, const QByteArray& data, quint8 status = 0);
    QByteArray onProgramBlock(const QByteArray& frame);
    QByteArray onDelete(const QByteArray& p);
    QByteArray onScreenParams(const QByteArray& p);
    QByteArray readScreenParams();
    QByteArray onSpeeds(const QByteArray& p);
    QByteArray readSpeeds();
    QByteArray onClock(const QByteArray& p);
    QByteArray readClock();
    QByteArray onClockDisplay(const QByteArray& p);
    QByteArray readClockDisplay();
    QByteArray onBrightness(const QByteArray& p);
    QByteArray readBrightness();
    QByteArray onPower(const QByteArray& p);
    QByteArray onAlarm(const QByteArray& p);
    QByteArray onScreenControl(const QByteArray& p);
    QByteArray onOutputTest(const QByteArray& p);
    QByteArray onRate(const QByteArray& p);
    QByteArray onFlashStart(char letter);
    QByteArray onFlashBlock(char letter, const QByteArray& p);

    VirtualCardOptions m_options;
    CardFrameReceiver m_rx;
    QElapsedTimer m_uptime;
    TimeSource m_source;
    qint64 m_clockOffsetMs = 0;
    QDate m_weekdayBase;
    int m_weekdayAtBase = 0; // 0: follow the calendar

    std::map<int, CardPage> m_pages;
    CardScreenParams m_screen;
    std::array<int, 5> m_speeds{1, 1, 1, 5, 3};
    ClockDisplay m_clockDisplay;
    Brightness m_brightness;
    CardPowerSchedule m_power;
    AlarmText m_alarm;
    FlashImage m_font;
    FlashImage m_firmwareImage;
    bool m_screenOn = true;
    int m_outputTest = 0;
    int m_rate = '6';
    int m_restarts = 0;
    int m_frames = 0;
    int m_replies = 0;
    int m_programBlocks = 0;
};

} // namespace qv
