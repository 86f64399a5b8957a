// The virtual card reading an export file from a USB stick.
#include "virtualcard.h"

#include "encode/blocklayout.h"

namespace qv {

namespace {

// The file's layout, as the card's firmware knows it.
constexpr int kHeaderSize = 1024;
constexpr int kCountAt = 27;
constexpr int kScreenAt = 28;
constexpr int kSpeedsAt = 37;
constexpr int kBrightnessAt = 50;
constexpr int kPowerAt = 70;
constexpr int kClockAt = 90;

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool VirtualCard::loadExport(const QByteArray& file, QString* error)
{
    if (file.size() < kHeaderSize || !file.startsWith("*qelvo*"))
        return fail(error, QStringLiteral("not an export file (no *qelvo* header)"));
    auto at = [&file](int i) { return quint8(file.at(i)); };
    const int records = at(kCountAt);
    const int widthBytes = at(kScreenAt);
    const int heightRows8 = at(kScreenAt + 1);
    const int colour = at(kScreenAt + 2);
    const qsizetype recordSize = qsizetype(widthBytes) * 8 * heightRows8 * 8 * (colour ? 2 : 1) / 8 + 100;
    if (widthBytes == 0 || heightRows8 == 0 || colour > 1 || recordSize > kBlockSize)
        return fail(error, QStringLiteral("the header's screen size cannot be read"));
    if (records == 0 || file.size() != kHeaderSize + records * recordSize)
        return fail(error, QStringLiteral("%1 bytes, but %2 records of %3 bytes take %4")
                               .arg(file.size())
                               .arg(records)
                               .arg(recordSize)
                               .arg(kHeaderSize + records * recordSize));

    // Every record must carry a whole frame before anything is changed.
    QList<QByteArray> frames;
    for (int k = 0; k < records; ++k) {
        const QByteArray record = file.mid(kHeaderSize + k * recordSize, recordSize);
        CardFrameReceiver rx;
        bool whole = false;
        for (char c : record) {
            if (rx.Feed(quint8(c))) {
                whole = true;
                break;
            }
        }
        if (!whole || rx.frame().at(kFrameLetterAt) != kProgramLetter)
            return fail(error, QStringLiteral("record %1 holds no whole program block").arg(k + 1));
        frames << rx.frame();
    }

    // Old programs go first, then the new ones are copied in.
    m_pages.clear();
    for (const QByteArray& frame : frames)
        onProgramBlock(frame);
    emit pagesChanged();

    if (at(kScreenAt + 3) == 1) {
        // The 'G' payload the header's bytes stand for: the colour as its digit, then the wiring.
        QByteArray g;
        g.append(char(widthBytes)).append(char(heightRows8)).append(colour ? '1' : '0');
        g.append(file.mid(kScreenAt + 4, 4)).append(char(0x0A)).append(char(0)).append(file.at(kScreenAt + 8));
        onScreenParams(g);
    }
    if (at(kSpeedsAt) == 1)
        onSpeeds(file.mid(kSpeedsAt + 1, 5));
    if (at(kBrightnessAt) == 1)
        onBrightness(file.mid(kBrightnessAt + 1, 13));
    if (at(kPowerAt) == 1)
        onPower(file.mid(kPowerAt + 1, 9));
    if (at(kClockAt) == 1)
        onClockDisplay(file.mid(kClockAt + 1, 9));
    return true;
}

} // namespace qv
