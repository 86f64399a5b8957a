#pragma once

#include "slotmodel.h"
#include "storefile.h"
#include "storetypes.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

namespace qv {

// The column of `语言` and `方式` for a language number; empty for anything else.
QString LanguageColumn(int language);

// The project store: the statement families over the store's file (its life is StoreFile's).
// Every value is a bound parameter; identifiers come from fixed mappings only.
class ProjectStore
{
public:
    static constexpr int kSchemaVersion = StoreFile::kSchemaVersion;
    static constexpr quint32 kApplicationId = StoreFile::kApplicationId;

    // Opens `path`, creating it with its seed rows when it does not exist. Holds the store's
    // lock for its whole life; a file that is not a quorvex store is reported and left untouched.
    // `check`: see StoreFile::Check (the application checks a large store while its window comes
    // up; backgroundCheckDone() takes the result over).
    static std::unique_ptr<ProjectStore> Open(const QString& path, StoreError* error,
                                              const QLocale& locale = QLocale::system(),
                                              StoreFile::Check check = StoreFile::Check::AtOpening);
    ~ProjectStore();

    ProjectStore(const ProjectStore&) = delete;
    ProjectStore& operator=(const ProjectStore&) = delete;

    QString path() const { return m_file->path(); }
    // Text of the last failed statement, for messages and logs.
    QString lastError() const { return m_file->lastError(); }
    // Opened for reading only (the file or its folder cannot be written): every change fails with
    // the read-only message.
    bool readOnly() const { return m_file->readOnly(); }

    // ---- cards
    QList<CardRow> cards();
    std::optional<CardRow> lastCard();
    std::optional<CardRow> cardById(int id);
    std::optional<CardRow> cardByName(const QString& name);
    // Whether a card has this name; nullopt when the store could not be asked.
    std::optional<bool> cardNameExists(const QString& name);
    std::optional<CardGeometry> cardGeometry(int id);
    int cardCount();
    // New card's id, or -1.
    int addCard(const NewCard& card);
    bool renameCard(int id, const QString& name);
    bool updateScreenParams(int id, const ScreenParams& params);
    bool updatePowerSchedule(int id, const PowerSchedule& schedule);
    // Deletes the card and its programs in one transaction; its groups stay.
    bool deleteCard(int id);

    // ---- programs
    QList<ProgramBrief> programsForTree(int cardId);
    // Every card's programs as the tree lists them, by card id, in slot order: one read for a
    // whole project, however many cards it has.
    QHash<int, QList<ProgramBrief>> programsForTree();
    QList<ProgramRow> programsOfCard(int cardId);
    std::optional<ProgramRow> program(int id);
    // `type` of the program, or 0 when it does not exist.
    int programType(int id);
    // First slot for a new program of `pages` pages: 0 on a card without programs, otherwise the
    // allocator's first fit; negative when the card has no room.
    int newProgramSlot(int cardId, int pages);
    // The card's (item, frame) pairs in slot order, without `excludeId` when given.
    QList<SlotEntry> slotTable(int cardId, int excludeId = -1);
    // Programs of the card starting after `slot`.
    QList<SlotEntry> slotsAfter(int cardId, int slot);
    // Renumbering: programs at exactly `slot`, and the pairs before / after it except slot `skip`.
    QList<ProgramBrief> programsAtSlot(int cardId, int slot);
    QList<SlotEntry> slotsBefore(int cardId, int slot, int skip);
    QList<SlotEntry> slotsAfterExcept(int cardId, int slot, int skip);
    bool setProgramSlot(int id, int slot);
    // A renumbering: program `id` starts at `slot`, and what the card acknowledged for the slots
    // it covers there is forgotten, both in one transaction (a crash between them would leave the
    // program counted as sent under its new number).
    bool moveProgram(int id, int slot);
    bool setProgramFrames(int id, int frames);
    // New program's id, or -1. Writes only the columns the given editor saves.
    int insertProgram(const ProgramRow& row, ProgramColumns columns);
    bool updateProgram(const ProgramRow& row, ProgramColumns columns);
    // An editor's save: inserts `row` when it has no id yet (`id` < 0), otherwise updates it.
    // The program's id, or -1 when the statement failed (lastError() says why).
    int writeProgram(const ProgramRow& row, ProgramColumns columns);
    bool renameProgram(int id, const QString& name);
    bool deleteProgram(int id);

    // ---- what the cards hold
    // The card acknowledged the block for `slot`: it holds what `digest` describes now. Kept in
    // memory until flushSentBlocks(), which every other use of the records (and the store's end)
    // runs first; a process killed before it loses only those records, which sends the blocks
    // again and never skips one.
    void recordSentBlock(int cardId, int slot, const QByteArray& digest, const QByteArray& source);
    // Writes the records kept so far in one transaction; the cards they belong to. When they
    // cannot be written, their slots are forgotten instead.
    QList<int> flushSentBlocks();
    // The card's acknowledged blocks in slot order.
    QList<SentBlock> sentBlocks(int cardId);
    // Every card's acknowledged blocks, by card id, in one read; a card never sent to is absent.
    QHash<int, QList<SentBlock>> sentBlocks();
    // Forgets slots `first` to `last` of the card (every card when `cardId` is negative): they were
    // erased, or what they hold is no longer known.
    bool clearSentBlocks(int cardId, int first, int last);
    // Forgets every slot of the card (every card when `cardId` is negative).
    bool clearSentBlocks(int cardId);

    // ---- groups
    int addGroup(int cardId, const QString& name);
    // Whether the card has a group of this name; nullopt when the store could not be asked.
    std::optional<bool> groupNameExists(int cardId, const QString& name);
    bool renameGroup(int id, const QString& name);
    QList<GroupRow> groups(int cardId);

    // ---- catalogues and settings
    // Effects of one category ("显示方式", "退出方式", "边框") in display order.
    QList<EffectRow> effects(const QString& category, int language);
    std::optional<QVariant> setting(const QString& name);
    bool setSetting(const QString& name, const QVariant& value);
    // The stored language number; 0 when the row is missing or unreadable.
    int language();
    bool setLanguage(int language);
    CommSettings commSettings();
    bool setCommSettings(const CommSettings& settings);
    // Texts of one window key in row order (ordered) or in the engine's order.
    QStringList texts(const QString& window, int language, bool ordered = true);

    // ---- words the link keeps for the next process on a port: rows of `meta` under "link/", so
    // nothing of the store's own (its version, its clean mark) can be reached through them.
    // Keys and values of the words whose key starts with `prefix`, at most `limit` of them.
    QList<std::pair<QString, QString>> linkWords(const QString& prefix, int limit);
    bool setLinkWord(const QString& key, const QString& value);
    // Removes the word only while it still says `value`: a newer word of the same key stays.
    bool removeLinkWord(const QString& key, const QString& value);

    // Rewrites the whole store without free pages, atomically: the old file stays until the
    // compacted copy is complete and checked.
    bool compact() { return m_file->compact(); }

    int schemaVersion() { return m_file->schemaVersion(); }

    // ---- damage (see StoreFile)
    // Every read tells a damaged page from the end of its rows: a read that fails returns what a
    // missing row returns (an empty list, nullopt, 0) and leaves damaged() set, which the caller
    // must look at before it takes that for an answer. From then on nothing is written.
    bool damaged() const { return m_file->damaged(); }
    StoreError damage() const { return m_file->damage(); }
    // The full check a process runs before its first write; a command that acts on a card before
    // it writes calls it first. False when the store is damaged.
    bool prepareForWriting() { return m_file->prepareForWriting(); }
    bool backgroundCheckDone() { return m_file->backgroundCheckDone(); }
    void setDamageListener(std::function<void(const StoreError&)> listener)
    {
        m_file->setDamageListener(std::move(listener));
    }

private:
    ProjectStore() = default;
    bool prepare(QSqlQuery& q, const QString& sql);
    bool exec(QSqlQuery& q);
    bool clearSentBlocksNow(int cardId, int first, int last);
    // Runs `work` in one transaction: committed when it returns true, rolled back otherwise.
    bool inTransaction(const std::function<bool()>& work);
    // Every row, or none when a step failed: half a list must never pass for the whole.
    template <typename T> QList<T> collect(QSqlQuery& q, T (*read)(const QSqlQuery&))
    {
        QList<T> rows;
        if (!exec(q))
            return rows;
        while (next(q))
            rows.append(read(q));
        if (readFailed(q))
            return {};
        return rows;
    }
    // The same, grouped by the card id in the first column; `read` reads the columns after it.
    template <typename T> QHash<int, QList<T>> collectByCard(QSqlQuery& q, T (*read)(const QSqlQuery&))
    {
        QHash<int, QList<T>> rows;
        if (!exec(q))
            return rows;
        while (next(q))
            rows[cardOf(q)].append(read(q));
        if (readFailed(q))
            return {};
        return rows;
    }
    static int cardOf(const QSqlQuery& q);
    bool next(QSqlQuery& q) { return m_file->next(q); }
    // After next() returned false: whether it was a failed step rather than the end of the rows.
    static bool readFailed(const QSqlQuery& q);
    // exec() and the first row: false when there is none and when the read failed.
    bool firstRow(QSqlQuery& q) { return exec(q) && next(q); }

    std::unique_ptr<StoreFile> m_file;
    struct PendingSentBlock
    {
        int card = 0;
        SentBlock block;
    };
    QList<PendingSentBlock> m_pendingSent;
};

} // namespace qv
