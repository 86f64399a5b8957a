// The store opener fed any file: its checks of what a file must be before quorvex takes it as a
// project store (application id, schema version, integrity, tables), and when it opens, the
// reading the main window does first: language, settings, cards, each card's programs, slots,
// groups and what it was sent. SQLite is not ours; the opener's decisions are.
//
// Input: the file, written whole to a fresh folder for every input.
#include "fuzzcommon.h"

#include "store/projectstore.h"
#include "store/storefile.h"

#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvfuzz::StartQt();
    // Nothing of the account running the fuzzer is read or written.
    QStandardPaths::setTestModeEnabled(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        abort();
    const QString path = folder.filePath(QStringLiteral("fuzz.qvd"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            abort();
    }
    qint64 kept = 0;
    qv::StoreError error;
    std::unique_ptr<qv::ProjectStore> store =
        qv::ProjectStore::Open(path, &error, QLocale(QLocale::English, QLocale::UnitedStates));
    if (!store) {
        kept += qv::DescribeStoreError(error, 3).size();
        qvfuzz::Keep(kept);
        return 0;
    }
    const int language = store->language();
    kept += language + store->schemaVersion() + store->commSettings().device.size();
    kept += store->texts(QStringLiteral("MainForm"), language == 0 ? 1 : language).size();
    for (const qv::CardRow& card : store->cards()) {
        kept += store->cardGeometry(card.id).has_value();
        for (const qv::ProgramRow& program : store->programsOfCard(card.id))
            kept += program.content.size();
        kept += store->programsForTree(card.id).size() + store->slotTable(card.id).size();
        kept += store->groups(card.id).size() + store->sentBlocks(card.id).size();
    }
    qvfuzz::Keep(kept);
    return 0;
}
