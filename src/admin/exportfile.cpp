#include "exportfile.h"

#include "admin/brightness.h"
#include "admin/powerschedule.h"
#include "admin/screenparams.h"
#include "encode/blocklayout.h"
#include "encode/programstream.h"
#include "store/uitext.h"

#include <QDate>

#include <algorithm>
#include <QTime>

namespace qv {

namespace {

void put(QByteArray& header, int at, const QByteArray& bytes, int count)
{
    for (int i = 0; i < count; ++i)
        header[at + i] = bytes.at(i);
}

ExportResult refuse(ExportResult r, ExportResult::Refusal why)
{
    r.refusal = why;
    return r;
}

} // namespace

ExportSections DefaultExportSections(const CardRow& card, const cmd::ClockDisplayPayload& clock)
{
    ExportSections s;
    s.brightness = DefaultBrightness();
    s.power = PowerScheduleOf(card);
    s.clock = clock;
    return s;
}

int ExportRecordSize(const CardRow& card)
{
    if (card.width <= 0 || card.height <= 0)
        return 0;
    return card.width * card.height * (card.color ? 2 : 1) / 8 + 100;
}

qint64 ExportTimeStamp(const QDateTime& local)
{
    // Counted on the wall clock, as the card's own clock is: a zone's history before 1900 (local
    // mean time offsets of a few minutes) must not shift the stamp.
    static const QDate epoch(1899, 12, 30);
    return epoch.daysTo(local.date()) * 86400000LL + local.time().msecsSinceStartOfDay();
}

QString ExportRefusalText(const ExportResult& result, int language)
{
    switch (result.refusal) {
    case ExportResult::None:
        return {};
    case ExportResult::NothingToExport:
        return UiText("export.nothing", language);
    case ExportResult::RecordTooLarge:
        return UiText("export.recordTooLarge", language).arg(result.recordSize).arg(kBlockSize);
    case ExportResult::TooManyRecords:
        return UiText("export.tooManyRecords", language).arg(result.records).arg(kMaxExportRecords);
    case ExportResult::PowerRefused:
        return PowerRefusalText(result.power, language);
    case ExportResult::WriteFailed:
        return DescribeFileProblem(result.file, language);
    }
    return {};
}

ExportResult BuildExportFile(const CardRow& card, const ExportSections& sections, const QList<ProgramRow>& programs,
                             const QDateTime& now, QByteArray* bytes, int language)
{
    bytes->clear();
    ExportResult r;
    r.recordSize = ExportRecordSize(card);
    if (programs.isEmpty())
        return refuse(r, ExportResult::NothingToExport);
    // A record cut from a block cannot be larger than the block: such a card's pages have no
    // place in this file.
    if (r.recordSize <= 0 || r.recordSize > kBlockSize)
        return refuse(r, ExportResult::RecordTooLarge);

    // The sections are checked before anything is built: a schedule the power dialog would not
    // send is not written either, ticked or not, since its bytes are in the file all the same.
    const std::optional<Command> power = cmd::PowerSchedule(sections.power, &r.power);
    if (!power)
        return refuse(r, ExportResult::PowerRefused);

    const CardGeometryCode geometry = CardGeometryOf(card);
    QByteArray stream;
    for (const ProgramRow& program : programs) {
        const qsizetype before = stream.size();
        const StreamResult built = BuildProgramStream(program, geometry, &stream);
        // A text longer than the card's record has no place in this file: the program is left out,
        // by name, and the others go on the stick.
        const bool tooLong = std::any_of(built.blocks.cbegin(), built.blocks.cend(),
                                         [&](const BlockInfo& block) { return block.frameLength > r.recordSize; });
        if (tooLong) {
            stream.truncate(before);
            r.skipped.append(
                {program.name, UiText("export.frameTooLong", language).arg(program.name).arg(r.recordSize)});
            continue;
        }
        if (!built.ok())
            r.skipped.append({program.name, DescribeStreamError(built, language)});
    }
    r.records = int(stream.size() / kBlockSize);
    if (r.records == 0)
        return refuse(r, ExportResult::NothingToExport);
    if (r.records > kMaxExportRecords)
        return refuse(r, ExportResult::TooManyRecords);

    QByteArray header(kExportHeaderSize, char(0));
    put(header, 0, QByteArrayLiteral("*qelvo*"), 7);
    const quint64 stamp = quint64(ExportTimeStamp(now));
    for (int i = 0; i < 8; ++i)
        header[7 + i] = char(stamp >> (8 * (7 - i)));
    for (int i = 15; i < 27; ++i)
        header[i] = 'a';
    header[kExportRecordCountAt] = char(r.records);

    // Geometry and wiring as 'G' carries them, except that the colour is the number itself and
    // the update flag stands between it and the wiring.
    const ScreenParams params = ScreenParamsOf(card);
    const QByteArray screen = cmd::WriteScreenParams(ScreenPayloadOf(params)).payload;
    header[kExportScreenAt] = screen.at(0);
    header[kExportScreenAt + 1] = screen.at(1);
    header[kExportScreenAt + 2] = char(card.color ? 1 : 0);
    header[kExportScreenAt + 3] = char(sections.updateScreen);
    put(header, kExportScreenAt + 4, screen.mid(3, 4), 4); // inversion, OE, scan, mirror
    header[kExportScreenAt + 8] = screen.at(9);            // row decoder

    header[kExportSpeedsAt] = char(sections.updateSpeeds);
    put(header, kExportSpeedsAt + 1, cmd::WriteSpeeds(SpeedLevelsOf(params)).payload, 5);

    header[kExportBrightnessAt] = char(sections.updateBrightness);
    put(header, kExportBrightnessAt + 1, cmd::WriteBrightness(sections.brightness).payload, 13);

    header[kExportPowerAt] = char(sections.updatePower);
    put(header, kExportPowerAt + 1, power->payload, 9);

    header[kExportClockAt] = char(sections.updateClock);
    put(header, kExportClockAt + 1, cmd::ClockDisplay(sections.clock).payload, 9);

    bytes->reserve(kExportHeaderSize + qsizetype(r.records) * r.recordSize);
    bytes->append(header);
    for (int k = 0; k < r.records; ++k)
        bytes->append(stream.constData() + qsizetype(k) * kBlockSize, r.recordSize);
    return r;
}

ExportResult WriteExportFile(const QString& path, const CardRow& card, const ExportSections& sections,
                             const QList<ProgramRow>& programs, const QDateTime& now, int language)
{
    QByteArray bytes;
    ExportResult r = BuildExportFile(card, sections, programs, now, &bytes, language);
    if (!r.ok())
        return r;
    if (!WriteUserFile(path, bytes, &r.file))
        r.refusal = ExportResult::WriteFailed;
    return r;
}

} // namespace qv
