#pragma once

#include "encode/sentstate.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace qv {

class ProjectStore;
class ProgramTransferJob;
class TransferService;

// "发送节目": checks a card's programs and sends the chosen ones with the screen blanked. Object
// name "Tsendallf".
class SendProgramsDialog : public QDialog
{
    Q_OBJECT
public:
    SendProgramsDialog(ProjectStore* store, TransferService* transfers, int language, QWidget* parent = nullptr);

    // Lists the card's programs, all checked. False (and nothing listed) when it has none.
    bool Fill(int cardId, const QString& framesWord);
    int cardId() const { return m_cardId; }
    // Starts the send as the button does.
    void sendClicked();

    // The dialog's texts and its messages in `language`.
    void setLanguage(int language);
    // Asked with the card's id before each send; false sends nothing (the card on the line is set
    // up for another panel and the operator chose to stop).
    void setSendCheck(std::function<bool(int cardId)> check) { m_sendCheck = std::move(check); }

    // Controls by object name (the language table and the tests find them so):
    //   RzCheckTree1  programTree
    //   RzBitBtn2     selectAllButton
    //   RzBitBtn3     selectNoneButton
    //   RzBitBtn4     sendButton
    //   Timer1        progressTimer
    QTreeWidget* programTree = nullptr;
    QPushButton* selectAllButton = nullptr; // 全选
    QPushButton* selectNoneButton = nullptr; // 全不选
    QPushButton* sendButton = nullptr; // 发   送
    // Ticks exactly the programs that are not what the card last acknowledged (changed since they
    // were sent, or never sent); the operator can still change the ticks.
    QPushButton* changedButton = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* estimate = nullptr; // time left, from the rate and the bytes still to go
    QTimer* progressTimer = nullptr;

signals:
    // The three status panes are cleared and the counts zeroed.
    void statusReset();

private:
    // One program's share of the stream being sent.
    struct Part
    {
        QString name;
        int firstBlock = 0;
        int blocks = 0;
    };
    void setChecked(bool checked);
    void checkChanged();
    // After a send: each program marked again against what the card now holds.
    void remark();
    OutgoingStream checkedStream();
    void showEstimate();
    void enableControls();
    void reportEnd(const ProgramTransferJob& job, bool ok);
    QString describeFailure(const ProgramTransferJob& job) const;

    QList<Part> m_parts;
    QStringList m_refused; // programs the builders refused, with the reason

    ProjectStore* m_store;
    TransferService* m_transfers;
    int m_language;
    int m_cardId = -1;
    std::function<bool(int cardId)> m_sendCheck;
    int m_progress = 0;
    qint64 m_bytesLeft = -1;
};

} // namespace qv
