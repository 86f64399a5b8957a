/*
 * Keeps, in the project store, a record of each block whose acknowledgement may still come down a
 * port after its sender gave up, so that the next process on that port can wait it out. expect
 * writes a word whose deadline is now plus the allowed wait, and answered removes it when the
 * answer did come. pending reads every word under the prefix, drops those that are malformed or
 * over, and returns those for one port. waitedOut removes exactly the words that were waited for.
 * Deadlines are wall-clock, so a later process can compare them with its own clock.
 */
#include "lateanswers.h"

#include "store/projectstore.h"
#include "store/slotmodel.h"

#include <QDateTime>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLate, "qv.link.late", QtWarningMsg)

namespace qv {

namespace {

const QString kPrefix = QStringLiteral("late_answer/");
// A slot number has three digits; the identity of a port is short. Anything longer was not
// written by us.
constexpr qsizetype kLongestKey = 512;
constexpr qsizetype kLongestValue = 64;
// More words than slots on many ports: what a store from elsewhere may hold is read this far.
constexpr int kWordsRead = 1024;

} // namespace

QString LateAnswerKey(const QString& identity, int slot)
{
    // Identity "tcp:host:4000" and slot 7 give "late_answer/tcp:host:4000/7".
    return kPrefix + identity + u'/' + QString::number(slot);
}

QString LateAnswerValue(qint64 untilMs, int limitMs)
{
    return QString::number(untilMs) + u' ' + QString::number(limitMs);
}

bool ParseLateAnswer(const QString& key, const QString& value, QString* identity, LateAnswer* answer)
{
    if (key.size() > kLongestKey || value.size() > kLongestValue || !key.startsWith(kPrefix))
        return false;
    // The last slash separates the slot, so an identity that itself contains a slash still parses.
    const qsizetype cut = key.lastIndexOf(u'/');
    // A cut at index 11 or less is the prefix's own slash, as in "late_answer/7", which has no
    // slot part.
    if (cut <= kPrefix.size() - 1)
        return false;
    const QString slotText = key.mid(cut + 1);
    bool ok = false;
    const int slot = slotText.toInt(&ok);
    // The round trip refuses "07", "+7" or " 7" even though toInt accepts them.
    if (!ok || slot < 0 || slot > kHighestSlot || slotText != QString::number(slot))
        return false;
    const QStringList parts = value.split(u' ');
    if (parts.size() != 2)
        return false;
    bool untilOk = false;
    bool limitOk = false;
    const qint64 until = parts.at(0).toLongLong(&untilOk);
    const int limit = parts.at(1).toInt(&limitOk);
    // Only the form we write: "0710…" or "+5000" would be a word another hand made.
    if (!untilOk || !limitOk || until <= 0 || limit <= 0 || parts.at(0) != QString::number(until) ||
        parts.at(1) != QString::number(limit))
        return false;
    *identity = key.mid(kPrefix.size(), cut - kPrefix.size());
    // Rejects "late_answer//7", which has no port.
    if (identity->isEmpty())
        return false;
    answer->slot = slot;
    answer->untilMs = until;
    answer->limitMs = limit;
    answer->key = key;
    answer->value = value;
    return true;
}

int LateAnswerRemainingMs(const LateAnswer& answer, qint64 nowMs)
{
    if (answer.untilMs <= nowMs)
        return 0;
    const qint64 left = answer.untilMs - nowMs;
    // If the clock was set back, untilMs may lie 200000 ms ahead while the word was written with
    // 5000. This returns min(200000, min(5000, 120000)) = 5000.
    return int(qMin<qint64>(left, qMin(answer.limitMs, kLateAnswerLimitMs)));
}

LateAnswerBook::LateAnswerBook(ProjectStore* store, Clock clock) : m_store(store), m_clock(std::move(clock)) {}

qint64 LateAnswerBook::now() const
{
    // A clock given to the constructor replaces wall time; an empty one falls back to it.
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

bool LateAnswerBook::expect(const QString& identity, int slot, int withinMs)
{
    if (!m_store || identity.isEmpty() || withinMs <= 0)
        return false;
    // A withinMs of 300000 is written as 120000, with the deadline now + 120000.
    const int limit = qMin(withinMs, kLateAnswerLimitMs);
    if (m_store->setLinkWord(LateAnswerKey(identity, slot), LateAnswerValue(now() + limit, limit)))
        return true;
    // The next process on the port will not know to wait; this one still swallows the answer.
    qCWarning(lcLate) << "cannot keep word of a late answer:" << m_store->lastError();
    return false;
}

void LateAnswerBook::answered(const QString& identity, int slot)
{
    if (!m_store || identity.isEmpty())
        return;
    const QString key = LateAnswerKey(identity, slot);
    // Only a word whose key equals this one exactly is removed.
    for (const auto& [k, v] : m_store->linkWords(key, 1))
        if (k == key)
            m_store->removeLinkWord(k, v);
}

QList<LateAnswer> LateAnswerBook::pending(const QString& identity)
{
    QList<LateAnswer> answers;
    if (!m_store || identity.isEmpty())
        return answers;
    const qint64 at = now();
    // Words of every port are checked here, not only those of `identity`, so stale words of other
    // ports are cleared too.
    for (const auto& [key, value] : m_store->linkWords(kPrefix, kWordsRead)) {
        QString port;
        LateAnswer answer;
        // A word that cannot be parsed, or whose remaining time is 0 at this moment, is removed
        // instead of returned.
        if (!ParseLateAnswer(key, value, &port, &answer) || LateAnswerRemainingMs(answer, at) == 0) {
            m_store->removeLinkWord(key, value);
            continue;
        }
        if (port == identity)
            answers.append(answer);
    }
    return answers;
}

void LateAnswerBook::waitedOut(const QList<LateAnswer>& answers)
{
    if (!m_store)
        return;
    for (const LateAnswer& a : answers)
        m_store->removeLinkWord(a.key, a.value);
}

} // namespace qv
