#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace qv {

class CommandJob;

// What the card's replies leave behind for the operations that wait on them. Written only by the
// dispatcher; an operation resets the value it waits for before it sends.
struct ReplyState
{
    quint16 AckNumber = 0;      // 'A' slot, 'R' / 's' block number
    quint32 BlockSizeReply = 0; // 'r'
    bool FlashReady = false;    // 'S'
    bool CardAnswered = false;  // 'g'
    bool DeletionDone = false;  // 'D', shared by the deletion and numbering dialogs
};

// The one place where the card's replies take effect, by command letter. It keeps the reply state
// the link and the transfer wait on, tells the buttons and the reply pane, and then hands the
// reply, once, to the command job that waits for its letter (the first one, when several do): the
// job reads its own reply's values.
class ReplyDispatcher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Acts on one received frame (magic to end mark). A letter outside the table is ignored (and
    // reported through `ignored`). A reply too short for the bytes its letter reads is reported
    // too and changes no state; the job waiting for its letter still hears that it came, unread.
    void DispatchReply(const QByteArray& frame);

    // `job` waits for the reply with its letter from now until it ends.
    void expect(CommandJob* job);

    ReplyState& state() { return m_state; }
    const ReplyState& state() const { return m_state; }

    // Offset of the last byte a reply with `letter` reads, or -1 for a letter outside the table.
    static int LastOffsetRead(char letter);

signals:
    // The button that sent `letter` (with `detail`, the digit of 'K' and 'P', otherwise 0) turns
    // white again. 'K' confirms only with status 0 and a digit '1' to '3'; 'P' only '1' or '2'.
    void confirmed(char letter, char detail);
    // Show ReplyText in the main window's reply pane.
    void replyTextRequested();

    void acknowledged(quint16 number);                 // 'A', 'R', 's'
    void blockSizeReceived(quint32 size);              // 'r'
    void flashReady();                                 // 'S'
    void deletionDone();                               // 'D'
    void screenControlReplied(int status, char digit); // 'K', any status
    void cardAnswered();                               // 'g'
    void rateChanged();                                // 'Q'
    void ignored(char letter, const QString& reason);

private:
    // Hands `frame` to the first running job that waits for `letter`.
    void handOver(char letter, const QByteArray& frame, bool readable);

    ReplyState m_state;
    QList<QPointer<CommandJob>> m_expecting;
};

} // namespace qv
