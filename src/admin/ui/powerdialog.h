#pragma once

#include "admin/payloads.h"
#include "admin/ui/dialogcommands.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace qv {

class Link;
class ProjectStore;

// The power-schedule dialog ("自动关机设置"): up to two daily windows in which one card keeps its
// display on. Created once beside the link; every opening loads the card's row, every closing
// (however it comes) writes what the dialog shows back to it.
//
// "发送" checks the schedule, then sends it as a job on the link's runner: the button turns sky
// blue, the card's reply turns it white, and a card that does not answer leaves it blue and is
// named to the operator once. Object name "Tautodownf".
class PowerScheduleDialog : public QDialog
{
    Q_OBJECT
public:
    PowerScheduleDialog(ProjectStore* store, Link* link, int language, QWidget* parent = nullptr);
    ~PowerScheduleDialog() override;

    // The main window's power command for the card of the selected node: presets currentCardId and
    // the caption, loads the card's row and shows the dialog modally without blocking the caller.
    void openFor(int cardId, const QString& cardName);
    // Loads the card's row into the controls; false when the card is not in the store.
    bool load();
    // What the controls show, and showing a schedule in them.
    cmd::PowerPayload currentSchedule() const;
    void showSchedule(const cmd::PowerPayload& schedule);

    // The texts chosen in code in `language`; the language table has set the others already.
    void setLanguage(int language);
    int language() const { return m_language; }
    // How long "发送" waits for the card's reply.
    void setReplyLimitMs(int ms) { m_replyLimitMs = ms; }

    int currentCardId = -1; // the id of the card being edited

    void done(int result) override;

    // 发送, public so that tests can drive it as the button does.
    void sendClicked();

    // Controls by object name (the language table and the tests find them so):
    //   RzRadioButton1     noAutoPowerOffRadio
    //   RzRadioButton2     autoPowerOffRadio
    //   RzPanel4           groupsPanel
    //   RzCheckBox6        group1Check
    //   RzLabel35          group1OnLabel
    //   RzDateTimePicker5  group1OnEdit
    //   RzLabel38          group1OffLabel
    //   RzDateTimePicker6  group1OffEdit
    //   RzCheckBox5        group2Check
    //   RzLabel37          group2OnLabel
    //   RzDateTimePicker7  group2OnEdit
    //   RzLabel39          group2OffLabel
    //   RzDateTimePicker8  group2OffEdit
    //   RzLabel40          checkIntervalNote
    //   RzBitBtn13         sendButton
    QRadioButton* noAutoPowerOffRadio; // 不自动关机
    QRadioButton* autoPowerOffRadio; // 自动关机
    QFrame* groupsPanel;             // the two groups, usable only with 自动关机
    QCheckBox* group1Check;       // 第一组
    QLabel* group1OnLabel;            // 开机 (group 1)
    QTimeEdit* group1OnEdit;
    QLabel* group1OffLabel; // 关机 (group 1)
    QTimeEdit* group1OffEdit;
    QCheckBox* group2Check; // 第二组
    QLabel* group2OnLabel;      // 开机 (group 2)
    QTimeEdit* group2OnEdit;
    QLabel* group2OffLabel; // 关机 (group 2)
    QTimeEdit* group2OffEdit;
    QLabel* checkIntervalNote; // the note on the card's one-minute check
    QPushButton* sendButton;

signals:
    // The main window's reply pane is to be emptied: 'O' went out and the card confirms it with
    // ReplyText.
    void replyPaneCleared();

private:
    void updateEnabling();

    ProjectStore* m_store;
    Link* m_link;
    int m_language = 1;
    int m_replyLimitMs = 3000;
    DialogCommands m_commands{this, m_link, m_language, m_replyLimitMs};
    QString m_cardName;
};

} // namespace qv
