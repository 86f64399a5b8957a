#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace qv {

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

// The one place where the card's replies take effect, by command letter. The link acts on what
// the link and the transfer wait for; every other reply it hands on whole (replyReceived), for the
// administration to read.
class ReplyDispatcher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Acts on one received frame (magic to end mark). A letter outside the table, or a reply too
    // short for the bytes its letter reads, is ignored (and reported through `ignored`) here,
    // whoever reads the letter; so a reply handed on is never short.
    void DispatchReply(const QByteArray& frame);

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
    // A reply the administration reads ('g', 'm', 'P', 'h', 'i', 'u'), whole and long enough for
    // every byte LastOffsetRead names. Emitted where its reading belongs among the other signals
    // of the letter ('g': after confirmed, before cardAnswered), so a reader connected directly
    // reports in that order.
    void replyReceived(char letter, const QByteArray& frame);
    void ignored(char letter, const QString& reason);

private:
    ReplyState m_state;
};

} // namespace qv
