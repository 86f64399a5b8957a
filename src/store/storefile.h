#pragma once

#include "storefiles.h"
#include "uitext.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>

class QSqlQuery;

namespace qv {

class StoreLock;

// Why a store could not be opened (or, ReadOnly, changed).
struct StoreError
{
    enum Kind {
        None,
        NotAStore,
        Damaged,
        NewerVersion,
        Locked,
        CannotCreate,
        CannotOpen,
        ForeignSchema, // tables, indexes or more that quorvex never makes
        InTheWay,      // something beside the store where its lock or journal belongs
        ReadOnly,
        DamagedInUse, // found after opening: a read that failed, the check before the first write
    };
    Kind kind = None;
    QString path;
    QString detail;
    // The detail in the operator's language, where there is one; `detail` keeps it in English.
    LocalText localDetail = {};
};

// A readable sentence for the operator, in the given language (1, 2, 3).
QString DescribeStoreError(const StoreError& error, int language);

// Language for a brand-new store, from the system locale.
int LanguageForLocale(const QLocale& locale);

// The store's file and its life: created with the schema and seed rows when missing, recognised
// and checked when opened, locked for as long as it is open, marked as closed cleanly, compacted.
// It owns the one connection the statement families run on.
class StoreFile
{
public:
    // When a store closed cleanly is checked for damage: while it is opened (quick_check), or,
    // for the application, in full on a thread of its own while the window comes up (a large
    // store's check takes as long as reading the whole file). Either way nothing is written
    // before the full check has passed, and a store not closed cleanly is checked in full at once.
    enum class Check { AtOpening, InBackground };

    static constexpr int kSchemaVersion = 1;
    static constexpr quint32 kApplicationId = 0x51564433; // "QVD3"

    // Opens `path`, creating it with its seed rows when it does not exist. Holds the store's
    // lock for its whole life; a file that is not a quorvex store is reported and left untouched.
    static std::unique_ptr<StoreFile> Open(const QString& path, StoreError* error, const QLocale& locale,
                                           Check check = Check::AtOpening);
    ~StoreFile();

    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    QString path() const { return m_path; }
    QSqlDatabase database() const;
    // A store whose file or folder this process cannot write is opened for reading only; every
    // change then fails with the read-only message as its lastError().
    bool readOnly() const { return m_readOnly; }

    // A statement on the store's connection; false after keeping the reason in lastError().
    bool prepare(QSqlQuery& q, const QString& sql);
    bool exec(QSqlQuery& q);
    // Text of the last failed statement, for messages and logs.
    QString lastError() const { return m_lastError; }
    void setLastError(const QString& text);

    // Rewrites the whole store without free pages, atomically: the old file stays until the
    // compacted copy is complete and checked.
    bool compact();

    int schemaVersion();

    // ---- damage
    // SQLite keeps no checksums, so damage shows only when a statement reads a broken page; once
    // seen, the store takes no more writes for the rest of the process and is never marked clean.
    // Before the first change a process makes, the whole file is checked once (integrity_check,
    // which also compares every index with its table): false, with the damage kept, when it fails
    // or damage was seen before. prepare() calls it for every statement but a SELECT; a command
    // that talks to a card before it writes calls it first, so no card gets a damaged store's data.
    bool prepareForWriting();
    // Whether the check started by Check::InBackground has ended (true when there is none). When it
    // has, what it found is taken over here: damage is kept and told to the listener, a sound file
    // counts as fully checked. prepareForWriting() waits for it instead.
    bool backgroundCheckDone();
    // The next row of a read. False at the end of the rows and after a step that failed, which is
    // kept as damage: a damaged page must never pass for the end of the rows.
    bool next(QSqlQuery& q);
    bool damaged() const { return m_damage.kind != StoreError::None; }
    // What was found, for DescribeStoreError; kind None while the store is sound.
    StoreError damage() const { return m_damage; }
    // Called once, when damage is first seen (the application tells the operator).
    void setDamageListener(std::function<void(const StoreError&)> listener) { m_damageListener = std::move(listener); }

private:
    StoreFile() = default;
    // Nothing is written until prepareForWriting() has passed; `checked`: the full check already
    // ran while opening.
    void holdWrites(bool checked);
    void noteDamage(const QString& detail);
    void useWriteAheadLog(bool on);
    // Takes over what the background check found (it has ended or is waited for).
    void takeBackgroundCheck();
    // Marks the store as closed cleanly (or as open, which sends the next opener to the full
    // integrity check).
    bool setCleanMark(bool clean);
    // Replaces effect names a store was seeded with before they were corrected.
    void correctEffectNames();
    // Replaces words of the language table a store was seeded with before they were corrected.
    void correctTexts();
    // Creates the tables a store gains at opening when it has none yet.
    void ensureAddedTables();
    void protectAccessCode();
    // The language setting, for the messages the store gives itself; 0 when it cannot be read.
    int storedLanguage();

    QString m_path;
    QString m_connection;
    QString m_lastError;
    std::unique_ptr<StoreLock> m_lock;
    OpenStoreEntry m_openEntry; // no user file may be written over the store while it is open
    bool m_markedOpen = false;
    bool m_readOnly = false;
    bool m_writable = false;
    bool m_fullyChecked = false;
    // The full check running on its own connection and thread: its finding, nothing when sound.
    std::future<std::optional<QString>> m_backgroundCheck;
    StoreError m_damage;
    std::function<void(const StoreError&)> m_damageListener;
};

} // namespace qv
