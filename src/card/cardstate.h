#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <map>

namespace qv {

// One stored page, as the 'A' block that carried it: the header fields and the data area.
struct CardPage
{
    int slot = 0;
    int pageMode = 1; // 1 single page, 2 one of several
    int pageCount = 1;
    int pageNumber = 1;
    quint8 entryEffect = 0;
    quint8 exitEffect = 0;
    quint8 font = 0;     // '0' 16-dot, '1' 32-dot (text programs)
    quint8 colour = '1'; // '1' red, '2' green, '3' yellow
    int speed = 0;
    int stay = 0;
    int repeat = 0;
    quint8 border = 0;
    int contentKind = 0; // 0 text (GBK), 1 bit planes
    QByteArray data;

    bool isText() const { return contentKind == 0; }
    QString text() const; // the data area read as GBK
};

// The 'G' parameters, kept as the card received them.
struct CardScreenParams
{
    int widthBytes = 8;  // width / 8
    int heightRows8 = 4; // height / 8
    quint8 colour = '0'; // '0' single red, '1' two colours
    quint8 inversion = '0';
    quint8 oe = '1';
    quint8 scan = '0';
    quint8 mirror = '0';
    quint8 reserved7 = 0x0A;
    quint8 reserved8 = 0x00;
    quint8 decoder = '0'; // '0' row decoder present

    int width() const { return widthBytes * 8; }
    int height() const { return heightRows8 * 8; }
    bool twoColour() const { return colour == '1'; }
};

struct ClockDisplay
{
    quint8 format = '0'; // '0' off, '1' one line, '2' two lines
    quint8 entryEffect = '1';
    quint8 exitEffect = '1';
    quint8 constant = '1';
    quint8 colour = '1';
    int speed = 5; // plain numbers: the card keeps the digits' values
    int stay = 3;
    quint8 repeat = '1';
    quint8 border = '0';

    bool on() const { return format == '1' || format == '2'; }
};

struct BrightnessSegment
{
    int hour = 255; // 255: switched off
    int minute = 255;
    int level = 255;
};

struct Brightness
{
    quint8 mode = '1';
    int fixedLevel = 232;
    std::array<BrightnessSegment, 4> segments{};
};

struct CardPowerSchedule
{
    bool automatic = false;
    std::array<quint8, 8> times{}; // on h, on m, off h, off m for group 1, then group 2
};

struct AlarmText
{
    int speed = 0;
    int stay = 0;
    QByteArray text; // GBK as received
    bool set = false;
};

// A flash download in progress or finished ('r'/'R' font library, 'S'/'s' firmware).
struct FlashImage
{
    bool open = false;     // the card is taking blocks
    bool complete = false; // every block of the last download arrived
    quint32 size = 0;
    int totalBlocks = 0;
    int blockSize = 0; // data bytes of every block but the last
    int nextBlock = 1; // the block the card expects next
    int announced = 0; // the font block size named in the reply to the open session's 'r'
    QByteArray data;
};

} // namespace qv
