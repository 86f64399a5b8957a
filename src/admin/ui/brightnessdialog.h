#pragma once

#include "admin/brightness.h"
#include "admin/ui/dialogcommands.h"
#include "link/commands.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimeEdit;
class QWidget;

namespace qv {

class Link;
class ProjectStore;

// The brightness dialog ("亮度调节"): a fixed level, automatic brightness from the card's light
// sensor, or up to four time segments each with its own level. It sends the choice to the card and
// reads the card's back; nothing of it is kept in the project. Shown without blocking the main
// window; it keeps what it shows from one opening to the next.
//
// Each command goes to the card as a job on the link's runner, so the dialog never waits: a
// sending button turns sky blue, the card's reply turns it white, and a job that ends without a
// reply leaves it blue and tells the operator once. Object name "Tlightsetf".
class BrightnessDialog : public QDialog
{
    Q_OBJECT
public:
    BrightnessDialog(ProjectStore* store, Link* link, int language, QWidget* parent = nullptr);
    ~BrightnessDialog() override;

    // The setting the controls show, as it would go to the card.
    cmd::BrightnessPayload settings() const;
    // Shows `p` in every control.
    void showSettings(const cmd::BrightnessPayload& p);

    // The language of the messages; the language table sets the captions.
    void setLanguage(int language) { m_language = language; }
    int language() const { return m_language; }
    // How long each command waits for the card's reply.
    void setReplyLimitMs(int ms) { m_replyLimitMs = ms; }
    int replyLimitMs() const { return m_replyLimitMs; }

    // How long a sending button stays disabled after a click, so that a double click sends once.
    static constexpr int kButtonRestMs = 520;

    // Handlers, public so that tests can drive them as the buttons do.
    void sendClicked(); // 发送
    void readClicked(); // 读取

    // Controls by object name (the language table and the tests find them so):
    //   RzRadioButton4     fixedRadio
    //   RzRadioButton5     automaticRadio
    //   RzRadioButton6     segmentsRadio
    //   RzLabel59          sensorNote
    //   RzTrackBar1        levelSlider
    //   RzLabel60          levelLabel
    //   RzPanel6           segmentsPanel
    //   RzCheckBox13       segmentOnCheck1
    //   RzCheckBox14       segmentOnCheck2
    //   RzCheckBox15       segmentOnCheck3
    //   RzCheckBox16       segmentOnCheck4
    //   RzDateTimePicker1  segmentStartEdit1
    //   RzDateTimePicker2  segmentStartEdit2
    //   RzDateTimePicker3  segmentStartEdit3
    //   RzDateTimePicker4  segmentStartEdit4
    //   RzTrackBar2        segmentLevelSlider1
    //   RzTrackBar3        segmentLevelSlider2
    //   RzTrackBar4        segmentLevelSlider3
    //   RzTrackBar5        segmentLevelSlider4
    //   RzLabel63          segmentLevelLabel1
    //   RzLabel64          segmentLevelLabel2
    //   RzLabel65          segmentLevelLabel3
    //   RzLabel66          segmentLevelLabel4
    //   RzLabel75          twoThirdsTip
    //   RzLabel41          dimmingNote
    //   RzBitBtn23         readButton
    //   RzBitBtn22         sendButton
    QRadioButton* fixedRadio; // fixed
    QRadioButton* automaticRadio; // automatic
    QRadioButton* segmentsRadio; // time segments
    QLabel* sensorNote;            // the light-sensor note beside automatic
    QSlider* levelSlider;
    QLabel* levelLabel;
    QWidget* segmentsPanel; // the segments, enabled in mode 3 only
    // Segment 1 to 4: switched on, start time, level and the level shown.
    QCheckBox* segmentOnCheck1;
    QCheckBox* segmentOnCheck2;
    QCheckBox* segmentOnCheck3;
    QCheckBox* segmentOnCheck4;
    QTimeEdit* segmentStartEdit1;
    QTimeEdit* segmentStartEdit2;
    QTimeEdit* segmentStartEdit3;
    QTimeEdit* segmentStartEdit4;
    QSlider* segmentLevelSlider1;
    QSlider* segmentLevelSlider2;
    QSlider* segmentLevelSlider3;
    QSlider* segmentLevelSlider4;
    QLabel* segmentLevelLabel1;
    QLabel* segmentLevelLabel2;
    QLabel* segmentLevelLabel3;
    QLabel* segmentLevelLabel4;
    QLabel* twoThirdsTip;       // the tip on two-thirds brightness
    QLabel* dimmingNote;       // the note on modules that cannot dim
    QPushButton* readButton; // 读取
    QPushButton* sendButton; // 发送

signals:
    // The main window's reply pane is to be emptied: a command that the card confirms with
    // ReplyText went out.
    void replyPaneCleared();

private:
    struct Segment
    {
        QCheckBox* on;
        QTimeEdit* start;
        QSlider* level;
        QLabel* shown;
    };
    void modeChosen();
    // Disables `button` for kButtonRestMs.
    void rest(QPushButton* button);

    Link* m_link;
    QButtonGroup* m_modes;
    std::array<Segment, 4> m_segments{};
    int m_language = 1;
    int m_replyLimitMs = 3000;
    DialogCommands m_commands{this, m_link, m_language, m_replyLimitMs};
};

} // namespace qv
