#pragma once

#include "admin/clock.h"
#include "admin/payloads.h"
#include "admin/replies.h"
#include "admin/ui/dialogcommands.h"

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qv {

class Link;
class ProjectStore;

// "时间设置": sets the card's clock from the computer's, reads it back with how far it has drifted
// from the computer's, and sends how the card shows its clock between programs. Created once
// beside the link and shown without blocking the main window; it talks to whatever card the link
// reaches.
//
// Each command goes to the card as a job on the link's runner: a sending button turns sky blue,
// the card's reply turns it white, and a job that ends without a reply leaves it blue and tells
// the operator once. Object name "TTimeF".
class ClockDialog : public QDialog
{
    Q_OBJECT
public:
    using ComputerClock = std::function<QDateTime()>;

    ClockDialog(ProjectStore* store, Link* link, int language, QWidget* parent = nullptr);
    ~ClockDialog() override;

    // Whether the effect catalogue gave the panel its lists when the dialog was made; without
    // them the clock display cannot be sent.
    bool catalogueRead() const { return m_catalogueRead; }

    // The texts chosen in code in `language`, the effect lists named in it; the language table has
    // set the others already. Every choice of the panel survives.
    void setLanguage(int language);
    int language() const { return m_language; }
    // How long each command waits for the card's reply.
    void setReplyLimitMs(int ms) { m_replyLimitMs = ms; }
    // The computer's local time, read for 'H' and for the drift; tests set a fixed one.
    void setComputerClock(ComputerClock clock) { m_clock = std::move(clock); }

    // The clock display settings as the panel shows them, as 'I' carries them.
    cmd::ClockDisplayPayload currentDisplay() const;
    // Shows `p` on the panel (an effect code the lists do not have leaves its list as it is).
    void showDisplay(const cmd::ClockDisplayPayload& p);
    // The drift of the last reading, in seconds; nothing before a reading or for one that is no
    // date and time.
    std::optional<qint64> drift() const { return m_drift; }

    // Handlers, public so that tests can drive them as the buttons do.
    void sendTimeClicked(); // 发送时间
    void readTimeClicked(); // 获取时间
    void sendDisplayClicked(); // 发送 (clock display)
    void readDisplayClicked(); // 读取 (clock display; the button is hidden)

    // Controls by object name (the language table and the tests find them so):
    //   RzGroupBox6     calibrationGroup
    //   RzLabel3        cardClockLabel
    //   RzBitBtn3       sendTimeButton
    //   RzBitBtn2       readTimeButton
    //   RzPanel2        displayPanel
    //   RzComboBox2     clockShownCombo
    //   RzLabel13       formatLabel
    //   RzComboBox1     formatCombo
    //   RzLabel36       entryEffectLabel
    //   mode2           entryEffectCombo
    //   RzLabel16       exitEffectLabel
    //   lmode2          exitEffectCombo
    //   RzLabel18       borderLabel
    //   around          borderCombo
    //   RzLabel25       colourLabel
    //   colorsel        colourCombo
    //   RzLabel31       speedLabel
    //   sp2             speedSpin
    //   RzLabel17       holdLabel
    //   RzNumericEdit1  holdSpin
    //   RzLabel9        repeatLabel
    //   rp2             repeatSpin
    //   RzLabel4        narrowScreenNote
    //   RzBitBtn6       sendDisplayButton
    //   RzBitBtn8       readDisplayButton
    QGroupBox* calibrationGroup;
    QLabel* cardClockLabel;   // the card's clock as last read
    QLabel* clockDrift; // and how far it is from the computer's
    QPushButton* sendTimeButton;
    QPushButton* readTimeButton;

    QFrame* displayPanel;
    QComboBox* clockShownCombo; // show the time or not
    QLabel* formatLabel;
    QComboBox* formatCombo; // one or two lines
    QLabel* entryEffectLabel;
    QComboBox* entryEffectCombo;
    QLabel* exitEffectLabel;
    QComboBox* exitEffectCombo;
    QLabel* borderLabel;
    QComboBox* borderCombo;
    QLabel* colourLabel;
    QComboBox* colourCombo;
    QLabel* speedLabel;
    QSpinBox* speedSpin;
    QLabel* holdLabel;
    QSpinBox* holdSpin;
    QLabel* repeatLabel;
    QSpinBox* repeatSpin;
    QLabel* narrowScreenNote;
    QPushButton* sendDisplayButton;
    QPushButton* readDisplayButton;

signals:
    // The main window's reply pane is to be emptied: a command whose reply fills it went out.
    void replyPaneCleared();

private:
    void buildCalibration();
    void buildDisplayPanel();
    void applyTableTexts();
    void fillEffectLists();
    void fillColours();
    void followShown();
    void showReading();
    void restoreTableChoices();

    ProjectStore* m_store;
    QWidget* m_settings = nullptr; // the panel's settings, dark while the clock is not shown
    Link* m_link;
    int m_language = 1;
    int m_replyLimitMs = 3000;
    DialogCommands m_commands{this, m_link, m_language, m_replyLimitMs};
    bool m_catalogueRead = false;
    ComputerClock m_clock;
    ClockEffectLists m_effects;
    // The choices of the two lists the language table refills (it selects its defaults after each
    // refill): what the operator or a read-back chose last.
    int m_shownIndex = 0;
    int m_formatIndex = 1;
    std::optional<ClockReading> m_reading;
    std::optional<qint64> m_drift;
};

} // namespace qv
