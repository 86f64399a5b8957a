/*
 * Turns a VirtualCard into a JSON description and, for a dump, into PNG pictures plus a state.json
 * on disk. CardStateJson gathers the screen, clock, brightness, power, alarm, flash and slot
 * fields, and code() makes the byte codes readable. Each slot's "image" entry is the file name
 * pageFile gives its first screen. DumpCard renders every page in memory and checks every output
 * path before it writes anything. It then writes the pictures and finally the JSON.
 */
#include "carddump.h"

#include "editors/userfiles.h"
#include "card/ledrenderer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

namespace qv {

namespace {

// Printable ASCII (0x20–0x7E) becomes its character, so '1' reads as "1"; any other byte becomes
// its decimal value, so 0x0A reads as "10".
QString code(quint8 b)
{
    return b >= 0x20 && b < 0x7F ? QString(QChar(b)) : QString::number(b);
}

// "size" is the total the download announced, while "received" is how many data bytes have arrived
// so far.
QJsonObject flashJson(const FlashImage& f)
{
    return {{"open", f.open},          {"complete", f.complete},   {"size", qint64(f.size)},
            {"blocks", f.totalBlocks}, {"blockSize", f.blockSize}, {"received", qint64(f.data.size())},
            {"nextBlock", f.nextBlock}};
}

QString pageFile(int slot, int screen)
{
    // The slot is zero-padded to three digits. Slot 7, screen 0 gives "slot-007.png"; screen 1
    // gives "slot-007-2.png", so extra screens are numbered from 2.
    const QString base = QStringLiteral("slot-%1").arg(slot, 3, 10, QChar(u'0'));
    return screen == 0 ? base + QStringLiteral(".png") : base + QStringLiteral("-%1.png").arg(screen + 1);
}

} // namespace

QJsonObject CardStateJson(const VirtualCard& card)
{
    const CardScreenParams& s = card.screen();
    QJsonObject screen{
        {"width", s.width()}, {"height", s.height()}, {"colour", code(s.colour)}, {"inversion", code(s.inversion)},
        {"oe", code(s.oe)},   {"scan", code(s.scan)}, {"mirror", code(s.mirror)}, {"decoder", code(s.decoder)}};
    QJsonArray speeds;
    for (int v : card.speedLevels())
        speeds.append(v);
    const ClockDisplay& c = card.clockDisplay();
    QJsonObject clockDisplay{{"format", code(c.format)},   {"entry", code(c.entryEffect)},
                             {"exit", code(c.exitEffect)}, {"colour", code(c.colour)},
                             {"speed", c.speed},           {"stay", c.stay},
                             {"repeat", code(c.repeat)},   {"border", code(c.border)}};
    const Brightness& b = card.brightness();
    QJsonArray segments;
    for (const BrightnessSegment& seg : b.segments)
        segments.append(QJsonObject{{"hour", seg.hour}, {"minute", seg.minute}, {"level", seg.level}});
    QJsonArray powerTimes;
    for (quint8 t : card.power().times)
        powerTimes.append(int(t));
    QJsonArray slotList;
    for (const auto& [number, page] : card.pages()) {
        // "image" always names screen 0's file, even when a text page renders to several screens.
        QJsonObject o{{"slot", number},
                      {"pageMode", page.pageMode},
                      {"pageCount", page.pageCount},
                      {"pageNumber", page.pageNumber},
                      {"entryEffect", code(page.entryEffect)},
                      {"exitEffect", code(page.exitEffect)},
                      {"font", code(page.font)},
                      {"colour", code(page.colour)},
                      {"speed", page.speed},
                      {"stay", page.stay},
                      {"repeat", page.repeat},
                      {"border", code(page.border)},
                      {"kind", page.isText() ? "text" : "dots"},
                      {"dataLength", int(page.data.size())},
                      {"image", pageFile(number, 0)}};
        // Only text pages carry their decoded text; dot pages report just their data length.
        if (page.isText())
            o.insert("text", page.text());
        slotList.append(o);
    }
    // The three firmware bytes become a dotted version: 1, 2, 3 gives "1.2.3".
    const auto& fw = card.options().firmware;
    // The alarm text is kept as GBK bytes and decoded here. outputTest yields an empty string when
    // it is zero. The rate code is turned into its rate through RateForCode.
    return {
        {"firmwareVersion", QStringLiteral("%1.%2.%3").arg(fw[0]).arg(fw[1]).arg(fw[2])},
        {"screen", screen},
        {"speedLevels", speeds},
        {"clock", card.now().toString(Qt::ISODate)},
        {"weekday", card.weekday()},
        {"clockDisplay", clockDisplay},
        {"brightness", QJsonObject{{"mode", code(b.mode)}, {"fixedLevel", b.fixedLevel}, {"segments", segments}}},
        {"power", QJsonObject{{"automatic", card.power().automatic}, {"times", powerTimes}}},
        {"alarm", QJsonObject{{"set", card.alarm().set},
                              {"speed", card.alarm().speed},
                              {"stay", card.alarm().stay},
                              {"text", QString(QStringDecoder("GBK").decode(card.alarm().text))}}},
        {"screenOn", card.screenOn()},
        {"outputTest", card.outputTest() ? code(quint8(card.outputTest())) : QString()},
        {"rate", VirtualCard::RateForCode(card.rateCode())},
        {"restarts", card.restarts()},
        {"framesHandled", card.framesHandled()},
        {"programBlocks", card.programBlocks()},
        {"font", flashJson(card.font())},
        {"firmware", flashJson(card.firmwareImage())},
        {"slots", slotList},
    };
}

bool DumpCard(const VirtualCard& card, const QString& dir, QString* error)
{
    // Stores the reason only when the caller passed an error pointer, and returns false so each
    // failure is a single return.
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QDir d(dir);
    // mkpath(".") creates the directory and any missing parents; a directory that already exists
    // passes.
    if (!d.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("cannot create %1").arg(dir));
    QList<std::pair<QString, QImage>> pictures;
    for (const auto& [number, page] : card.pages()) {
        // RenderPage returns one image per screen the page needs, and each image gets its own file
        // name.
        const QList<QImage> screens = led::RenderPage(page, card.screen());
        for (int i = 0; i < screens.size(); ++i)
            pictures.append({d.filePath(pageFile(number, i)), screens.at(i)});
    }
    const QString state = d.filePath(QStringLiteral("state.json"));
    // Every name first: one that may not be written (a link to a project store among them) leaves
    // the whole dump unwritten rather than half of it.
    FileProblem problem;
    for (const auto& [path, picture] : pictures)
        if (!CheckOutputFile(path, &problem))
            return fail(DescribeFileProblem(problem, 3));
    // state.json is checked too, so a refused state file also stops the dump before any picture is
    // written.
    if (!CheckOutputFile(state, &problem))
        return fail(DescribeFileProblem(problem, 3));
    for (const auto& [path, picture] : pictures)
        if (!WritePictureFile(path, picture, &problem))
            return fail(DescribeFileProblem(problem, 3));
    // The JSON is written last, after every picture.
    if (!WriteUserFile(state, QJsonDocument(CardStateJson(card)).toJson(), &problem))
        return fail(DescribeFileProblem(problem, 3));
    return true;
}

} // namespace qv
