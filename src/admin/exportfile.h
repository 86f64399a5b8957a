#pragma once

#include "admin/brightness.h"
#include "admin/payloads.h"
#include "editors/userfiles.h"
#include "store/storetypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace qv {

// The file a card takes its programs and settings from when it starts with a USB stick plugged
// in: a 1024-byte header, then a record of R bytes for every program block, where
// R = W × H × (colour + 1) / 8 + 100 (a page's bit planes plus the block's header and trailer).
// Each record is the first R bytes of its block.
//
// The writer lives in admin/ rather than encode/ because the header's sections are the payloads
// of the screen, speed, brightness, power and clock-display commands, and the only builders of
// those are admin's: the card must read the same bytes from the stick as from the serial line.
inline const QString kExportFileName = QStringLiteral("tobedisp.qvs");
inline constexpr int kExportHeaderSize = 1024;
inline constexpr int kMaxExportRecords = 255; // the header counts them in one byte

// Header offsets.
inline constexpr int kExportRecordCountAt = 27;
inline constexpr int kExportScreenAt = 28;     // width / 8, height / 8, colour, update flag, 5 wiring bytes
inline constexpr int kExportSpeedsAt = 37;     // update flag, five levels
inline constexpr int kExportBrightnessAt = 50; // update flag, 13 payload bytes
inline constexpr int kExportPowerAt = 70;      // update flag, 9 payload bytes
inline constexpr int kExportClockAt = 90;      // update flag, 9 payload bytes

// What the card is told besides its programs. A section whose update flag is cleared is still
// written: the card then keeps its own setting for it.
struct ExportSections
{
    bool updateScreen = false;
    bool updateSpeeds = false;
    bool updateBrightness = false;
    cmd::BrightnessPayload brightness;
    bool updatePower = false;
    cmd::PowerPayload power;
    bool updateClock = false;
    cmd::ClockDisplayPayload clock;
};

// The sections as the export opens for `card`: every update flag cleared, the brightness and
// clock display at the defaults their dialogs open with (`clock` as DefaultClockDisplay gives it),
// the power schedule the card's row keeps.
ExportSections DefaultExportSections(const CardRow& card, const cmd::ClockDisplayPayload& clock);

// Record size for a card; 0 for a card without a size.
int ExportRecordSize(const CardRow& card);

// A program's builder refused it, or refused some of its pages: the export goes on without them.
struct ExportSkip
{
    QString program;
    QString message;
};

struct ExportResult
{
    enum Refusal {
        None,
        NothingToExport,  // no program chosen, or none gave a block
        RecordTooLarge,   // the card's page does not fit one block
        TooManyRecords,   // more than the header can count
        PowerRefused,     // `power` says why
        WriteFailed,      // `file` says why
    };
    Refusal refusal = None;
    cmd::PowerRefusal power = cmd::PowerRefusal::None;
    FileProblem file;
    int recordSize = 0;
    int records = 0;
    QList<ExportSkip> skipped;
    bool ok() const { return refusal == None; }
};

// The operator's message for a refused export, in language 1, 2 or 3; empty when it was not.
QString ExportRefusalText(const ExportResult& result, int language);

// The milliseconds from 1899-12-30 00:00 to `local`, both read as wall-clock times.
qint64 ExportTimeStamp(const QDateTime& local);

// Builds the file's bytes for `card` from `programs` in the order given (the ticked entries of the
// list, top to bottom). Nothing in `bytes` when the export is refused.
ExportResult BuildExportFile(const CardRow& card, const ExportSections& sections, const QList<ProgramRow>& programs,
                             const QDateTime& now, QByteArray* bytes, int language);

// Builds the file and saves it as `path` (replaced whole, or left as it was when anything fails).
ExportResult WriteExportFile(const QString& path, const CardRow& card, const ExportSections& sections,
                             const QList<ProgramRow>& programs, const QDateTime& now, int language);

} // namespace qv
