// What a port's guard reads that others wrote: the words of late answers as a store from
// elsewhere may hold them, the system's list of locks, and whatever the line brings while it
// settles before the first frame.
//
// Input: a count byte and that many words (a length byte and the key, a length byte and the
// value, each UTF-8), a length word and the text of /proc/locks, then chunks of the line as in
// fuzz_frames: a control byte (low six bits + 1 the length; bit 7 a silence before it).
#include "fuzzcommon.h"

#include "link/framecodec.h"
#include "link/lateanswers.h"
#include "link/portguard.h"
#include "link/portlock.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvfuzz::StartQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::Input in(data, size);
    constexpr qint64 kNow = 1'700'000'000'000;

    // Only words of our own making are taken, and taken as they were written.
    QList<qv::LateAnswer> pending;
    const int words = in.byte() % 8;
    for (int i = 0; i < words; ++i) {
        const QString key = QString::fromUtf8(in.take(in.byte()));
        const QString value = QString::fromUtf8(in.take(in.byte()));
        QString identity;
        qv::LateAnswer answer;
        if (!qv::ParseLateAnswer(key, value, &identity, &answer))
            continue;
        if (qv::LateAnswerKey(identity, answer.slot) != key ||
            qv::LateAnswerValue(answer.untilMs, answer.limitMs) != value)
            abort();
        const int left = qv::LateAnswerRemainingMs(answer, kNow);
        if (left < 0 || left > answer.limitMs || left > qv::kLateAnswerLimitMs)
            abort();
        pending << answer;
    }

    const QByteArray locks = in.take(size_t(in.word()));
    if (qv::LockHolderInProcLocks(locks, in.word(), in.word()) < 0)
        abort();

    // The line while it settles: nothing of it goes anywhere, and the guard settles once at most,
    // never reporting more answers than it waited for.
    qv::PortGuard guard;
    int settledTimes = 0;
    int answers = 0;
    QObject::connect(&guard, &qv::PortGuard::settled, &guard, [&](qint64, int lateAnswers) {
        ++settledTimes;
        answers = lateAnswers;
    });
    guard.settle(pending, kNow);
    qint64 now = 1000;
    while (!in.atEnd()) {
        const uint8_t control = in.byte();
        now += (control & 0x80) ? qv::kFrameSilenceMs + 1 : 1;
        const bool settling = guard.isSettling();
        if (guard.swallow(in.take((control & 0x3F) + 1), now) != settling)
            abort();
    }
    if (settledTimes > 1 || answers > pending.size() || (settledTimes == 0) != guard.isSettling())
        abort();
    qvfuzz::Keep(answers);
    return 0;
}
