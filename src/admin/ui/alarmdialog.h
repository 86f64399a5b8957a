#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv {

class Link;
class ProjectStore;

// The alarm-text dialog ("报警信息"): the text a vehicle's card shows when its alarm button is
// pressed, with its speed and stay time. Opened behind the access code; the text stays from one
// opening to the next.
//
// The card takes at most 188 bytes of text in its code page: the edit refuses typing beyond them
// and shows how many are used. The card does not answer the alarm command, so "发送" turns sky
// blue while the frame is on its way and white once it has left for the card, and the dialog says
// so; a frame that cannot leave keeps the button blue and is named to the operator. Object name
// "TAlarmf".
class AlarmTextDialog : public QDialog
{
    Q_OBJECT
public:
    AlarmTextDialog(ProjectStore* store, Link* link, int language, QWidget* parent = nullptr);
    ~AlarmTextDialog() override;

    // The main window's alarm command, once the access code was accepted: shows the dialog modally
    // without blocking the caller.
    void openDialog();

    // The texts chosen in code in `language`; the language table has set the others already,
    // the default text of the edit among them, which gives way to a text the operator typed.
    void setLanguage(int language);
    int language() const { return m_language; }
    // How long the frame may take to leave for the card.
    void setSendLimitMs(int ms) { m_sendLimitMs = ms; }

    // 发送, public so that tests can drive it as the button does.
    void sendClicked();

    // Controls by object name (the language table and the tests find them so):
    //   RzLabel1   textLabel
    //   RzEdit1    alarmTextEdit
    //   RzLabel12  speedLabel
    //   sp2        speedSpin
    //   RzLabel10  holdLabel
    //   cpb1       holdSpin
    //   RzLabel2   alarmNote
    //   RzBitBtn1  sendButton
    QLabel* textLabel; // 内容
    QLineEdit* alarmTextEdit;
    QLabel* byteCount; // bytes used of the 188
    QLabel* speedLabel; // 速度
    QSpinBox* speedSpin;
    QLabel* holdLabel; // 停留
    QSpinBox* holdSpin;
    QLabel* alarmNote; // the note on alarm texts
    QLabel* sendState; // what became of the last text sent
    QPushButton* sendButton;

private:
    void showByteCount();

    Link* m_link;
    int m_language = 1;
    int m_sendLimitMs = 5000;
    bool m_typed = false;
    QString m_typedText;
    const char* m_sendStateKey = nullptr; // what sendState says, so that it follows the language
};

} // namespace qv
