#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace qv {

class ProjectStore;

// A block's acknowledgement that may still come down a port after its sender gave up on it.
struct LateAnswer
{
    int slot = -1;
    qint64 untilMs = 0; // wall clock, milliseconds since the epoch
    int limitMs = 0;    // the time it was given when it was written
    // The store's words as they were read, so only those are removed.
    QString key;
    QString value;
};

// The longest a late answer is waited for, whatever a word says: the slowest rate's longest
// block (16 KB at 2400 bit/s, about 73 s with the card's own 5 s) and some room.
inline constexpr int kLateAnswerLimitMs = 120000;

// One word as kept in the store: key "late_answer/<port identity>/<slot>", value
// "<until ms since the epoch> <limit ms>". Parse refuses anything it did not write itself.
QString LateAnswerKey(const QString& identity, int slot);
QString LateAnswerValue(qint64 untilMs, int limitMs);
bool ParseLateAnswer(const QString& key, const QString& value, QString* identity, LateAnswer* answer);
// How long `answer` may still be waited for at `nowMs`: never more than the limit it was written
// with (a clock set back cannot stretch it), never more than kLateAnswerLimitMs; 0 when it is over.
int LateAnswerRemainingMs(const LateAnswer& answer, qint64 nowMs);

// The words a process leaves in the store for the next process on the same port: a card answers
// in order and its answers carry no sequence number, so an acknowledgement that comes after its
// sender gave up would otherwise count for the next sender's block of the same slot.
class LateAnswerBook
{
public:
    using Clock = std::function<qint64()>;
    // Wall-clock milliseconds since the epoch by default: the words outlive the process.
    explicit LateAnswerBook(ProjectStore* store, Clock clock = {});

    // A block for `slot` went unanswered on the port; its answer may come within `withinMs`.
    bool expect(const QString& identity, int slot, int withinMs);
    // The answer came (the process that gave up took it itself).
    void answered(const QString& identity, int slot);
    // The answers the port may still bring. Words that are over, or that this program did not
    // write, are removed on the way, for every port.
    QList<LateAnswer> pending(const QString& identity);
    // The next process waited them out: their words go.
    void waitedOut(const QList<LateAnswer>& answers);

    qint64 now() const;

private:
    ProjectStore* m_store;
    Clock m_clock;
};

} // namespace qv
