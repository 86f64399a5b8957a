#pragma once

#include "admin/clock.h"
#include "admin/exportfile.h"
#include "admin/removabledrives.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateTime;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;

namespace qv {

class ProjectStore;

// "U盘节目文件生成向导": five pages that gather what a card takes from a USB stick at power-up —
// its screen parameters and speeds as stored, a brightness, a power schedule, a clock display and
// a choice of its programs — and write them as one export file beside the store, then copy it to
// the root of the chosen stick.
//
// The screen parameters and speeds only show the card's row (they are changed in the screen
// parameters dialog); the brightness and clock display keep the defaults they open with; the
// power-off times can be edited while the card's schedule is automatic. Each page's update box
// says whether the card takes that section over or keeps its own. Shown without blocking the
// main window; created once. Object name "Tudiskf".
class UsbExportWizard : public QDialog
{
    Q_OBJECT
public:
    using DriveLister = std::function<QList<RemovableDrive>()>;
    using Clock = std::function<QDateTime()>;

    UsbExportWizard(ProjectStore* store, int language, QWidget* parent = nullptr);
    ~UsbExportWizard() override;

    // Opens the wizard for the card `cardId`: its row fills the first pages, its programs the list
    // (all ticked, captioned with `framesWord` as the card tree captions them), every update box
    // is cleared, the first page shows and the drives are looked for. False, and nothing shown,
    // when the card is not in the store.
    bool openFor(int cardId, const QString& framesWord);

    // The texts in `language`; every choice survives.
    void setLanguage(int language);
    // Lists the card's programs again, captioned with `framesWord` (another language's), each
    // keeping its tick.
    void listPrograms(const QString& framesWord);
    int language() const { return m_language; }

    // The volumes "检测U盘" lists, and the clock that stamps the file; tests give their own.
    void setDriveLister(DriveLister lister) { m_listDrives = std::move(lister); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    int step() const { return m_step; }
    // The sections as the pages show them.
    ExportSections currentSections() const;
    // The file written beside the store before it is copied to the stick.
    QString exportPath() const;

    int currentCardId = -1; // the card

    // Handlers, public so that tests drive them as the buttons do.
    void previousClicked(); // 上一步
    void nextClicked(); // 下一步
    void refreshDriveList();
    // "检测U盘": lists the drives, and says what to do when there is none.
    void detectDrives();
    // "保存到文件夹…": the same file, into a folder the operator chooses (a stick the system does
    // not list as removable, or a copy kept elsewhere).
    void saveToFolder();
    void sendToDriveClicked(); // 发送到U盘

    // Controls by object name (the language table and the tests find them so):
    //   PageControl1           pageTabs
    //   RzCheckBox1            updateScreenCheck
    //   kw                     widthSpin
    //   kh                     heightSpin
    //   cl                     colourCombo
    //   RzComboBox4            oeCombo
    //   RzComboBox7            scanCombo
    //   RzCheckBox2            inversionCheck
    //   RzCheckBox3            mirrorCheck
    //   RzCheckBox12           decoderCheck
    //   RzCheckBox4            updateSpeedsCheck
    //   RzCheckBox5            updateBrightnessCheck
    //   RzRadioButton4         fixedRadio
    //   RzTrackBar1            levelSlider
    //   RzRadioButton5         automaticRadio
    //   RzRadioButton6         segmentsRadio
    //   RzCheckBox8            updatePowerCheck
    //   RzRadioButton1         noAutoPowerOffRadio
    //   RzRadioButton2         autoPowerOffRadio
    //   RzCheckBox7            group1Check
    //   RzDateTimePicker5      group1OnEdit
    //   RzDateTimePicker6      group1OffEdit
    //   RzCheckBox6            group2Check
    //   RzDateTimePicker7      group2OnEdit
    //   RzDateTimePicker8      group2OffEdit
    //   RzCheckBox9            updateClockCheck
    //   RzComboBox3            clockShownCombo
    //   RzComboBox2            clockFormatCombo
    //   mode2                  entryEffectCombo
    //   lmode2                 exitEffectCombo
    //   around                 borderCombo
    //   colorsel               clockColourCombo
    //   sp2                    clockSpeedSpin
    //   RzNumericEdit1         clockHoldSpin
    //   rp2                    clockRepeatSpin
    //   RzCheckTree1           programList
    //   RzComboBox1            driveCombo
    //   RzBitBtn3              detectButton
    //   RzBitBtn4              sendToDriveButton
    //   RzBitBtn1              previousButton
    //   RzBitBtn2              nextButton
    //   RzBitBtn5              closeButton
    //   RzSpinEdit1 … 5        speeds[0 … 4]
    //   RzCheckBox13 … 16      segmentOn[0 … 3]
    //   RzDateTimePicker1 … 4  segmentStart[0 … 3]
    //   RzTrackBar2 … 5        segmentLevel[0 … 3]
    QTabWidget* pageTabs;
    // 参数配置
    QCheckBox* updateScreenCheck; // take over the screen parameters
    QFrame* screenGroup;
    QSpinBox* widthSpin;
    QSpinBox* heightSpin;
    QComboBox* colourCombo;
    QComboBox* oeCombo;  // OE
    QComboBox* scanCombo;  // scan mode
    QCheckBox* inversionCheck;  // 数据反向
    QCheckBox* mirrorCheck;  // 数据8点镜像
    QCheckBox* decoderCheck; // 138译码
    QCheckBox* updateSpeedsCheck;  // 全局速度设置
    QFrame* speedGroup;
    std::array<QSpinBox*, 5> speeds{};
    QLabel* paramsNote;
    // 亮度配置
    QCheckBox* updateBrightnessCheck;
    QFrame* brightnessGroup;
    QRadioButton* fixedRadio; // 固定亮度
    QSlider* levelSlider;
    QRadioButton* automaticRadio; // 自动亮度
    QRadioButton* segmentsRadio; // 按时段亮度
    std::array<QCheckBox*, 4> segmentOn{};
    std::array<QTimeEdit*, 4> segmentStart{};
    std::array<QSlider*, 4> segmentLevel{};
    // 自动关机设置
    QCheckBox* updatePowerCheck;
    QFrame* powerGroup;
    QRadioButton* noAutoPowerOffRadio; // 不自动关机
    QRadioButton* autoPowerOffRadio; // 自动关机
    QCheckBox* group1Check;       // 第一组
    QTimeEdit* group1OnEdit;
    QTimeEdit* group1OffEdit;
    QCheckBox* group2Check; // 第二组
    QTimeEdit* group2OnEdit;
    QTimeEdit* group2OffEdit;
    // 时间设置
    QCheckBox* updateClockCheck;
    QFrame* clockGroup;
    QComboBox* clockShownCombo; // 显示时间 / 不显示时间
    QComboBox* clockFormatCombo; // 单行居中 / 双行居中
    QComboBox* entryEffectCombo;
    QComboBox* exitEffectCombo;
    QComboBox* borderCombo;
    QComboBox* clockColourCombo;
    QSpinBox* clockSpeedSpin;
    QSpinBox* clockHoldSpin;
    QSpinBox* clockRepeatSpin;
    // 节目配置
    QTreeWidget* programList;
    QComboBox* driveCombo; // the drive
    QPushButton* detectButton; // 检测U盘
    QPushButton* sendToDriveButton; // 发送到U盘
    QPushButton* saveToFolderButton;
    QLabel* instructions;
    // Below the pages.
    QPushButton* previousButton; // 上一步
    QPushButton* nextButton; // 下一步
    QPushButton* closeButton; // 关闭

private:
    QWidget* buildParametersPage();
    QWidget* buildBrightnessPage();
    QWidget* buildPowerPage();
    QWidget* buildClockPage();
    QWidget* buildProgramsPage();
    void showStep(int step);
    void fillLists();
    void updateEnabling();
    void showCard(const CardRow& card);
    QList<ProgramRow> tickedPrograms() const;
    // Builds the file beside the store; false (the operator told why) when it is refused.
    bool buildExport();
    bool copyToDrive(const QString& root);
    // Puts the built file into `folder` under the name the card looks for.
    bool copyInto(const QString& folder);

    ProjectStore* m_store;
    int m_language = 1;
    int m_step = 0;
    ClockEffectLists m_effects;
    DriveLister m_listDrives;
    Clock m_clock;
    QList<QLabel*> m_levelShown;
    // Labels named by their text's key, set again at each change of language.
    QList<std::pair<QWidget*, const char*>> m_texts;
};

} // namespace qv
