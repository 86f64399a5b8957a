#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// One row of `cards`.
struct CardRow
{
    int id = -1;
    QString name;
    int width = 0;
    int height = 0;
    int oe = 0;     // 0 OE active low, 1 active high
    int color = 0;  // 0 single colour, 1 two colours
    bool showtime = false;
    int waittime = 0;
    int address = 0;
    bool turnover = false;
    bool use138 = false;
    int controllerModel = 0;
    int scanmode = 0;
    bool mirror = false;
    int displaySpeedLevel = 0;
    int stayTimeLevel = 0;
    int exitSpeedLevel = 0;
    int rotatingBorderSpeed = 0;
    int lineBorderSpeed = 0;
    // Power schedule.
    int powerMode = 0;  // character code '0' or '1', 0 when never set
    bool firstEnabled = false;
    QString firstOn;
    QString firstOff;
    bool secondEnabled = false;
    QString secondOn;
    QString secondOff;
};

// What the new-card dialog (or `card add`) writes.
struct NewCard
{
    QString name;
    int width = 128;
    int height = 48;
    int oe = 0;
    int color = 0;
    bool showtime = false;
    int address = 0;
    bool turnover = false;
};

struct CardGeometry
{
    int width = 0;
    int height = 0;
    int color = 0;
};

// Values the screen-parameter dialog stores for a card.
struct ScreenParams
{
    int controllerModel = 0;
    int width = 0;
    int height = 0;
    int oe = 0;
    int color = 0;
    int scanmode = 0;
    bool mirror = false;
    bool turnover = false;
    int displaySpeedLevel = 0;
    int stayTimeLevel = 0;
    int exitSpeedLevel = 0;
    int rotatingBorderSpeed = 0;
    int lineBorderSpeed = 0;
    bool use138 = false;
};

struct PowerSchedule
{
    int mode = '0';
    bool firstEnabled = false;
    QString firstOn;
    QString firstOff;
    bool secondEnabled = false;
    QString secondOn;
    QString secondOff;
};

enum ProgramType { TextProgram = 1, RichTextProgram = 2, ImageProgram = 3 };
enum FileType { TextFile = 0, PagesFile = 1, BmpFile = 2, JpegFile = 3 };

// One row of `items`.
struct ProgramRow
{
    int id = -1;
    QString name;
    int cardId = 0;
    int item = 0;
    int frame = 0;
    int type = 0;
    int filetype = 0;
    int color = 0;
    int entryEffect = 0;
    int exitEffect = 0;
    int stayMode = 0;
    int border = 0;     // 边框
    int sides = 0;      // 两边装饰
    int font = 0;       // 字体
    int pageStay = 0;
    int speed = 0;
    int lastPageStay = 0;
    int repeat = 0;
    QByteArray content;
    int marginLeft = 0;   // 左边距
    int marginRight = 0;  // 右边距
    int marginTop = 0;    // 上边距
    int marginBottom = 0; // 下边距
    int valign = 0;       // 上下对齐
    int threshold = 0;    // 域值
    bool singleLine = false; // 单行处理
};

// The columns each editor's save writes.
enum class ProgramColumns { Text, RichText, Image };

// What the tree shows of a program.
struct ProgramBrief
{
    int id = -1;
    QString name;
    int frame = 0;
    int item = 0;
    int filetype = 0;
};

// What a card acknowledged for one of its slots: a digest of the block's frame, and a key of the
// program row and card geometry the block was built from.
struct SentBlock
{
    int slot = 0;
    QByteArray digest;
    QByteArray source;
};

struct GroupRow
{
    int id = -1;
    int cardno = 0;
    QString name;
};

struct EffectRow
{
    QString code;  // 序号; its first character is what a program stores
    int order = 0;
    QString name;  // in the requested language
};

// The serial-port settings row.
struct CommSettings
{
    int port = 0;       // COM index: port number minus 1
    int rateCode = '6'; // '3' 9600 … '7' 115200
    QString device;     // a device path, tcp://host:port or the virtual card; empty means COM numbering
};

} // namespace qv
