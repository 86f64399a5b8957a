/*
 * Builds a five-step dialog that gathers one card's screen parameters, speed levels, brightness,
 * power schedule, clock display and ticked programs. It writes them into an export file beside the
 * project store, then copies that file to a removable drive or a chosen folder. The constructor
 * builds the pages, wires the update check boxes to updateEnabling and seeds brightness and clock
 * defaults. openFor loads the card's row and sets currentCardId, which listPrograms and
 * buildExport read back from the store. Captions live in m_texts pairs that setLanguage rewrites,
 * and drives and the time come from the m_listDrives and m_clock callables.
 */
#include "usbwizard.h"

#include "admin/brightness.h"
#include "admin/powerschedule.h"
#include "admin/screenparams.h"
#include "admin/ui/settingwidgets.h"
#include "admin/ui/tabletexts.h"
#include "encode/blocklayout.h"
#include "encode/textscreens.h"
#include "store/languagetable.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// The scan list has this many entries, one per language-table row from kFirstScanRow; showCard
// shows a stored scan mode outside 0 to 26 as no entry.
constexpr int kScanModes = 27;

// The highest speed level a speed spin box accepts; the lowest is 1.
constexpr int kSpeedLevels = 30;

// A framed panel for one section; updateEnabling enables or disables it as a whole.
QFrame* section(QWidget* parent, const char* name)
{
    auto* f = named<QFrame>(parent, name);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

// Keeps only hours and minutes: a time edit holding 08:30:15 gives 08:30, so seconds never reach
// the export.
QTime minuteOf(const QTimeEdit* t)
{
    return QTime(t->time().hour(), t->time().minute());
}

} // namespace

UsbExportWizard::UsbExportWizard(ProjectStore* store, int language, QWidget* parent)
    : QDialog(parent), m_store(store), m_language(language)
{
    setObjectName(QStringLiteral("Tudiskf"));
    m_listDrives = [] { return qv::ListRemovableDrives(); };
    m_clock = [] { return QDateTime::currentDateTime(); };

    pageTabs = named<QTabWidget>(this, "PageControl1");
    // The five steps are read as a row: all of them in view, never behind scroll arrows.
    pageTabs->setUsesScrollButtons(false);
    // The page order is fixed: showStep moves by tab index, and setLanguage names tab i from
    // pages[i].
    pageTabs->addTab(buildParametersPage(), QString());
    pageTabs->addTab(buildBrightnessPage(), QString());
    pageTabs->addTab(buildPowerPage(), QString());
    pageTabs->addTab(buildClockPage(), QString());
    pageTabs->addTab(buildProgramsPage(), QString());

    previousButton = named<QPushButton>(this, "RzBitBtn1");
    nextButton = named<QPushButton>(this, "RzBitBtn2");
    closeButton = named<QPushButton>(this, "RzBitBtn5");
    m_texts.append({previousButton, "usb.prev"});
    m_texts.append({nextButton, "usb.next"});
    m_texts.append({closeButton, "usb.close"});
    // With auto-default off, none of the buttons becomes the default button that Enter would
    // press.
    for (QPushButton* b : {previousButton, nextButton, closeButton})
        b->setAutoDefault(false);
    connect(previousButton, &QPushButton::clicked, this, &UsbExportWizard::previousClicked);
    connect(nextButton, &QPushButton::clicked, this, &UsbExportWizard::nextClicked);
    // Closing only hides the dialog; nothing is written.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(previousButton);
    buttons->addWidget(nextButton);
    buttons->addSpacing(12);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageTabs, 1);
    layout->addLayout(buttons);

    // These connections need the pages built above, since the check boxes and radios are created
    // there.
    for (QCheckBox* update : {updateScreenCheck, updateSpeedsCheck, updateBrightnessCheck, updatePowerCheck, updateClockCheck})
        connect(update, &QCheckBox::toggled, this, &UsbExportWizard::updateEnabling);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(autoPowerOffRadio),
                               static_cast<QAbstractButton*>(group1Check), static_cast<QAbstractButton*>(group2Check)})
        connect(b, &QAbstractButton::toggled, this, &UsbExportWizard::updateEnabling);

    // The brightness and clock display open at their dialogs' defaults.
    const cmd::BrightnessPayload light = DefaultBrightness();
    // The brightness page opens in fixed mode, with the level and the four segments taken from
    // DefaultBrightness.
    fixedRadio->setChecked(true);
    levelSlider->setValue(light.level);
    // Segment k of the defaults goes to the k-th check box, time edit and bar created in
    // buildBrightnessPage.
    for (size_t k = 0; k < segmentOn.size(); ++k) {
        const cmd::BrightnessSegment& s = light.segments[k];
        segmentOn[k]->setChecked(s.on);
        segmentStart[k]->setTime(QTime(s.hour, s.minute));
        segmentLevel[k]->setValue(s.level);
    }
    // Within the spin boxes' ranges: speed 1 to 9, hold 0 to 9, repeat 1 to 9.
    clockSpeedSpin->setValue(5);
    clockHoldSpin->setValue(3);
    clockRepeatSpin->setValue(1);

    // The lists are filled before indexes are set: -1 leaves the clock-shown list with nothing
    // chosen, and index 1 picks the second clock format.
    fillLists();
    clockShownCombo->setCurrentIndex(-1);
    clockFormatCombo->setCurrentIndex(1);
    // setLanguage fills the lists again, and fillLists restores each list's index, so the choices
    // just made survive.
    setLanguage(language);
    // Only step 0 is enabled at first, and every group is greyed until its update box is ticked.
    showStep(0);
    updateEnabling();
}

UsbExportWizard::~UsbExportWizard() = default;

QWidget* UsbExportWizard::buildParametersPage()
{
    auto* page = named<QWidget>(this, "TabSheet1");
    updateScreenCheck = named<QCheckBox>(page, "RzCheckBox1");
    m_texts.append({updateScreenCheck, "usb.updateScreen"});
    screenGroup = section(page, "screenGroup");
    // Values outside these ranges are clamped by the spin box when showCard sets a card's width or
    // height.
    widthSpin = NumberField(screenGroup, QStringLiteral("kw"), 0, 2032);
    heightSpin = NumberField(screenGroup, QStringLiteral("kh"), 0, 512);
    colourCombo = named<QComboBox>(screenGroup, "cl");
    oeCombo = named<QComboBox>(screenGroup, "RzComboBox4");
    scanCombo = named<QComboBox>(screenGroup, "RzComboBox7");
    scanCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    inversionCheck = named<QCheckBox>(screenGroup, "RzCheckBox2");
    mirrorCheck = named<QCheckBox>(screenGroup, "RzCheckBox3");
    decoderCheck = named<QCheckBox>(screenGroup, "RzCheckBox12");
    m_texts.append({inversionCheck, "usb.inversion"});
    m_texts.append({mirrorCheck, "usb.mirror"});
    m_texts.append({decoderCheck, "usb.decoder"});
    auto* screen = new QGridLayout(screenGroup);
    // Adds a caption label and its control side by side: the label at `column`, the control at
    // `column + 1`. The label is recorded in m_texts so that setLanguage retitles it.
    const auto labelled = [this, screen](QWidget* parent, int row, int column, const char* name, const char* key,
                                         QWidget* control) {
        auto* label = named<QLabel>(parent, name);
        m_texts.append({label, key});
        screen->addWidget(label, row, column);
        screen->addWidget(control, row, column + 1);
    };
    labelled(screenGroup, 0, 0, "widthLabel", "usb.width", widthSpin);
    labelled(screenGroup, 0, 2, "heightLabel", "usb.height", heightSpin);
    labelled(screenGroup, 1, 0, "colourLabel", "usb.colour", colourCombo);
    labelled(screenGroup, 1, 2, "oeLabel", "usb.oe", oeCombo);
    auto* scanLabel = named<QLabel>(screenGroup, "scanLabel");
    m_texts.append({scanLabel, "usb.scan"});
    screen->addWidget(scanLabel, 2, 0);
    // The scan list spans three columns, as its entries are the longest.
    screen->addWidget(scanCombo, 2, 1, 1, 3);
    screen->addWidget(inversionCheck, 3, 0, 1, 2);
    screen->addWidget(mirrorCheck, 3, 2, 1, 2);
    screen->addWidget(decoderCheck, 4, 0, 1, 4);
    screen->setColumnStretch(1, 1);
    screen->setColumnStretch(3, 1);

    updateSpeedsCheck = named<QCheckBox>(page, "RzCheckBox4");
    m_texts.append({updateSpeedsCheck, "usb.updateSpeeds"});
    speedGroup = section(page, "speedGroup");
    auto* speedGrid = new QGridLayout(speedGroup);
    static const char* const speedKeys[] = {"usb.dspeed", "usb.dtime", "usb.lspeed", "usb.bdspeed1", "usb.bdspeed2"};
    for (int i = 0; i < 5; ++i) {
        // The spin boxes are RzSpinEdit1 to RzSpinEdit5 in speeds[] order, which showCard fills
        // from SpeedLevelsOf. Two per row: i = 3 goes to row 1, label column 2, spin column 3; i =
        // 4 goes to row 2, column 0.
        speeds[size_t(i)] = NumberField(speedGroup, QStringLiteral("RzSpinEdit%1").arg(i + 1), 1, kSpeedLevels);
        auto* label = named<QLabel>(speedGroup, QStringLiteral("speedLabel%1").arg(i + 1));
        m_texts.append({label, speedKeys[i]});
        speedGrid->addWidget(label, i / 2, (i % 2) * 2);
        speedGrid->addWidget(speeds[size_t(i)], i / 2, (i % 2) * 2 + 1);
    }
    speedGrid->setColumnStretch(1, 1);
    speedGrid->setColumnStretch(3, 1);

    paramsNote = named<QLabel>(page, "paramsNote");
    paramsNote->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_texts.append({paramsNote, "usb.paramsNote"});
    auto* keep = named<QLabel>(page, "keepNote1");
    m_texts.append({keep, "usb.keep"});

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(updateScreenCheck);
    layout->addWidget(screenGroup);
    layout->addWidget(updateSpeedsCheck);
    layout->addWidget(speedGroup);
    layout->addWidget(paramsNote);
    layout->addWidget(keep);
    layout->addStretch();
    return page;
}

QWidget* UsbExportWizard::buildBrightnessPage()
{
    auto* page = named<QWidget>(this, "TabSheet2");
    updateBrightnessCheck = named<QCheckBox>(page, "RzCheckBox5");
    m_texts.append({updateBrightnessCheck, "usb.updateBrightness"});
    brightnessGroup = section(page, "brightnessGroup");
    fixedRadio = named<QRadioButton>(brightnessGroup, "RzRadioButton4");
    automaticRadio = named<QRadioButton>(brightnessGroup, "RzRadioButton5");
    segmentsRadio = named<QRadioButton>(brightnessGroup, "RzRadioButton6");
    m_texts.append({fixedRadio, "usb.fixed"});
    m_texts.append({automaticRadio, "usb.automatic"});
    m_texts.append({segmentsRadio, "usb.segments"});
    auto* fixedShown = named<QLabel>(brightnessGroup, "RzLabel60");
    // m_levelShown collects the value labels: the fixed level's first, then one per segment.
    m_levelShown << fixedShown;
    levelSlider = LevelBar(brightnessGroup, QStringLiteral("RzTrackBar1"), fixedShown, 120);

    auto* grid = new QGridLayout(brightnessGroup);
    grid->addWidget(fixedRadio, 0, 0);
    grid->addWidget(levelSlider, 0, 1, 1, 2);
    grid->addWidget(fixedShown, 0, 3);
    grid->addWidget(automaticRadio, 1, 0, 1, 4);
    grid->addWidget(segmentsRadio, 2, 0, 1, 4);
    for (int k = 0; k < 4; ++k) {
        const size_t i = size_t(k);
        // Segment k (0 to 3) uses RzCheckBox13+k, RzDateTimePicker1+k, RzLabel63+k and
        // RzTrackBar2+k; its check box is captioned with its number, 1 to 4.
        segmentOn[i] = named<QCheckBox>(brightnessGroup, QStringLiteral("RzCheckBox%1").arg(13 + k));
        segmentOn[i]->setText(QString::number(k + 1));
        segmentStart[i] = TimeOfDay(brightnessGroup, QStringLiteral("RzDateTimePicker%1").arg(1 + k));
        auto* shown = named<QLabel>(brightnessGroup, QStringLiteral("RzLabel%1").arg(63 + k));
        m_levelShown << shown;
        segmentLevel[i] = LevelBar(brightnessGroup, QStringLiteral("RzTrackBar%1").arg(2 + k), shown, 120);
        grid->addWidget(segmentOn[i], 3 + k, 0, Qt::AlignRight);
        grid->addWidget(segmentStart[i], 3 + k, 1);
        grid->addWidget(segmentLevel[i], 3 + k, 2);
        grid->addWidget(shown, 3 + k, 3);
        // Toggling segments mode or a segment's check box runs updateEnabling again.
        for (QAbstractButton* b :
             {static_cast<QAbstractButton*>(segmentsRadio), static_cast<QAbstractButton*>(segmentOn[i])})
            connect(b, &QAbstractButton::toggled, this, &UsbExportWizard::updateEnabling);
    }
    grid->setColumnStretch(2, 1);

    auto* keep = named<QLabel>(page, "keepNote2");
    m_texts.append({keep, "usb.keep"});
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(updateBrightnessCheck);
    layout->addWidget(brightnessGroup);
    layout->addWidget(keep);
    layout->addStretch();
    return page;
}

QWidget* UsbExportWizard::buildPowerPage()
{
    auto* page = named<QWidget>(this, "TabSheet3");
    updatePowerCheck = named<QCheckBox>(page, "RzCheckBox8");
    m_texts.append({updatePowerCheck, "usb.updatePower"});
    powerGroup = section(page, "powerGroup");
    noAutoPowerOffRadio = named<QRadioButton>(powerGroup, "RzRadioButton1");
    autoPowerOffRadio = named<QRadioButton>(powerGroup, "RzRadioButton2");
    m_texts.append({noAutoPowerOffRadio, "usb.noPowerOff"});
    m_texts.append({autoPowerOffRadio, "usb.powerOff"});
    group1Check = named<QCheckBox>(powerGroup, "RzCheckBox7");
    group2Check = named<QCheckBox>(powerGroup, "RzCheckBox6");
    m_texts.append({group1Check, "usb.group1"});
    m_texts.append({group2Check, "usb.group2"});
    group1OnEdit = TimeOfDay(powerGroup, QStringLiteral("RzDateTimePicker5"));
    group1OffEdit = TimeOfDay(powerGroup, QStringLiteral("RzDateTimePicker6"));
    group2OnEdit = TimeOfDay(powerGroup, QStringLiteral("RzDateTimePicker7"));
    group2OffEdit = TimeOfDay(powerGroup, QStringLiteral("RzDateTimePicker8"));

    auto* grid = new QGridLayout(powerGroup);
    grid->addWidget(noAutoPowerOffRadio, 0, 0, 1, 5);
    grid->addWidget(autoPowerOffRadio, 1, 0, 1, 5);
    // Lays out one on/off group on grid row `row`, with labels named from row - 1: row 2 gives
    // onLabel1 and offLabel1, row 3 gives onLabel2 and offLabel2.
    const auto group = [this, grid](int row, QCheckBox* box, QTimeEdit* on, QTimeEdit* off) {
        auto* onLabel = named<QLabel>(powerGroup, QStringLiteral("onLabel%1").arg(row - 1));
        auto* offLabel = named<QLabel>(powerGroup, QStringLiteral("offLabel%1").arg(row - 1));
        m_texts.append({onLabel, "usb.on"});
        m_texts.append({offLabel, "usb.off"});
        grid->addWidget(box, row, 0);
        grid->addWidget(onLabel, row, 1);
        grid->addWidget(on, row, 2);
        grid->addWidget(offLabel, row, 3);
        grid->addWidget(off, row, 4);
    };
    group(2, group1Check, group1OnEdit, group1OffEdit);
    group(3, group2Check, group2OnEdit, group2OffEdit);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(4, 1);

    auto* where = named<QLabel>(page, "powerNote");
    m_texts.append({where, "usb.powerNote"});
    auto* keep = named<QLabel>(page, "keepNote3");
    m_texts.append({keep, "usb.keep"});
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(updatePowerCheck);
    layout->addWidget(powerGroup);
    layout->addWidget(where);
    layout->addWidget(keep);
    layout->addStretch();
    return page;
}

QWidget* UsbExportWizard::buildClockPage()
{
    auto* page = named<QWidget>(this, "TabSheet4");
    updateClockCheck = named<QCheckBox>(page, "RzCheckBox9");
    m_texts.append({updateClockCheck, "usb.updateClock"});
    clockGroup = section(page, "clockGroup");
    clockShownCombo = named<QComboBox>(clockGroup, "RzComboBox3");
    clockFormatCombo = named<QComboBox>(clockGroup, "RzComboBox2");
    entryEffectCombo = named<QComboBox>(clockGroup, "mode2");
    exitEffectCombo = named<QComboBox>(clockGroup, "lmode2");
    borderCombo = named<QComboBox>(clockGroup, "around");
    clockColourCombo = named<QComboBox>(clockGroup, "colorsel");
    clockSpeedSpin = NumberField(clockGroup, QStringLiteral("sp2"), 1, 9);
    clockHoldSpin = NumberField(clockGroup, QStringLiteral("RzNumericEdit1"), 0, 9);
    clockRepeatSpin = NumberField(clockGroup, QStringLiteral("rp2"), 1, 9);

    auto* grid = new QGridLayout(clockGroup);
    // Caption keys and controls in display order. Labels are clockLabel1 to clockLabel9, two pairs
    // per grid row, so the ninth (at = 8) sits alone in row 4, column 0.
    const std::pair<const char*, QWidget*> rows[] = {{"usb.clockShown", clockShownCombo},
                                                     {"usb.clockFormat", clockFormatCombo},
                                                     {"usb.entry", entryEffectCombo},
                                                     {"usb.exit", exitEffectCombo},
                                                     {"usb.border", borderCombo},
                                                     {"usb.clockColour", clockColourCombo},
                                                     {"usb.speed", clockSpeedSpin},
                                                     {"usb.stay", clockHoldSpin},
                                                     {"usb.repeat", clockRepeatSpin}};
    int at = 0;
    for (const auto& [key, control] : rows) {
        auto* label = named<QLabel>(clockGroup, QStringLiteral("clockLabel%1").arg(at + 1));
        m_texts.append({label, key});
        grid->addWidget(label, at / 2, (at % 2) * 2);
        grid->addWidget(control, at / 2, (at % 2) * 2 + 1);
        ++at;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // The lists are filled again in each language: each one keeps room for its longest entry in
    // the language shown, not the one it was first shown in.
    for (QComboBox* list : {clockShownCombo, clockFormatCombo, entryEffectCombo, exitEffectCombo, borderCombo, clockColourCombo})
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* keep = named<QLabel>(page, "keepNote4");
    m_texts.append({keep, "usb.keep"});
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(updateClockCheck);
    layout->addWidget(clockGroup);
    layout->addWidget(keep);
    layout->addStretch();
    return page;
}

QWidget* UsbExportWizard::buildProgramsPage()
{
    auto* page = named<QWidget>(this, "TabSheet5");
    // A flat check list with no header or branch marks: each item holds its program's id under
    // Qt::UserRole, which tickedPrograms and listPrograms read back.
    programList = named<QTreeWidget>(page, "RzCheckTree1");
    programList->setHeaderHidden(true);
    programList->setRootIsDecorated(false);
    driveCombo = named<QComboBox>(page, "RzComboBox1");
    driveCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    detectButton = named<QPushButton>(page, "RzBitBtn3");
    sendToDriveButton = named<QPushButton>(page, "RzBitBtn4");
    saveToFolderButton = named<QPushButton>(page, "saveToFolderButton");
    m_texts.append({detectButton, "usb.detect"});
    m_texts.append({sendToDriveButton, "usb.send"});
    m_texts.append({saveToFolderButton, "usb.saveToFolder"});
    for (QPushButton* b : {detectButton, sendToDriveButton, saveToFolderButton})
        b->setAutoDefault(false);
    connect(detectButton, &QPushButton::clicked, this, &UsbExportWizard::detectDrives);
    connect(sendToDriveButton, &QPushButton::clicked, this, &UsbExportWizard::sendToDriveClicked);
    connect(saveToFolderButton, &QPushButton::clicked, this, &UsbExportWizard::saveToFolder);
    instructions = named<QLabel>(page, "instructions");
    m_texts.append({instructions, "usb.instructions"});
    auto* listLabel = named<QLabel>(page, "programsLabel");
    m_texts.append({listLabel, "usb.programs"});
    auto* driveLabel = named<QLabel>(page, "driveLabel");
    m_texts.append({driveLabel, "usb.drive"});

    auto* drive = new QHBoxLayout;
    drive->addWidget(driveLabel);
    drive->addWidget(driveCombo, 1);
    drive->addWidget(detectButton);
    drive->addWidget(sendToDriveButton);
    auto* folder = new QHBoxLayout;
    folder->addStretch();
    folder->addWidget(saveToFolderButton);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(listLabel);
    layout->addWidget(programList, 1);
    layout->addLayout(drive);
    layout->addLayout(folder);
    layout->addWidget(instructions);
    return page;
}

void UsbExportWizard::setLanguage(int language)
{
    m_language = language;
    setWindowTitle(UiText("usb.caption", language));
    // The five keys match the five tabs added in the constructor, so pages[i] stays in range.
    static const char* const pages[] = {"usb.page0", "usb.page1", "usb.page2", "usb.page3", "usb.page4"};
    for (int i = 0; i < pageTabs->count(); ++i)
        pageTabs->setTabText(i, UiText(pages[i], language));
    // Each m_texts entry is a label or a button (check boxes and radios count as buttons); any
    // other widget would be skipped.
    for (const auto& [widget, key] : m_texts) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(UiText(key, language));
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setText(UiText(key, language));
    }
    fillLists();
    // The drives' names are worded in the language too.
    for (int i = 0; i < driveCombo->count(); ++i)
        driveCombo->setItemText(
            i, UiText("usb.driveName", language).arg(driveCombo->itemData(i, Qt::UserRole + 1).toString()));
}

void UsbExportWizard::fillLists()
{
    // Refilled in another language, each list keeps the entry it showed (nothing chosen stays so).
    const QStringList rows =
        m_store ? m_store->texts(MainTextWindow(), m_language >= 1 && m_language <= 3 ? m_language : 1) : QStringList();
    const auto fromRows = [&rows](QComboBox* box, int firstRow, int count) {
        const int chosen = box->currentIndex();
        const QSignalBlocker quiet(box);
        box->clear();
        for (int i = 0; i < count; ++i) {
            // Row numbers are 1-based and the list is 0-based: scan entry 5 is row 148 + 5 = 153,
            // read at index 152. A row past the end reads as an empty string.
            QString text = rows.value(firstRow + i - 1);
            // A table that falls short names the entry by its code, so every stored index has one.
            if (text.isEmpty())
                text = ItemValue(firstRow < kFirstFormatRow ? kScreenParameterTexts : kClockTexts, firstRow + i);
            box->addItem(text);
        }
        // The entry counts never change, so the earlier index stays valid, and -1 stays -1.
        box->setCurrentIndex(chosen);
    };
    fromRows(oeCombo, kFirstOeRow, 2);
    fromRows(colourCombo, kFirstColourRow, 2);
    fromRows(scanCombo, kFirstScanRow, kScanModes);
    fromRows(clockFormatCombo, kFirstFormatRow, 2);
    fromRows(clockShownCombo, kFirstShownRow, 2);

    // Without a store the effects read earlier stay.
    if (m_store)
        m_effects = ReadClockEffects(*m_store, m_language);
    // When an effect list has no earlier choice, entry and border take their first effect and exit
    // takes its second.
    FillEffectList(entryEffectCombo, m_effects.entries, 0);
    FillEffectList(exitEffectCombo, m_effects.exits, 1);
    FillEffectList(borderCombo, m_effects.borders, 0);
    FillColourList(clockColourCombo, m_language);
}

void UsbExportWizard::showStep(int step)
{
    // Clamped to 0 to 4: showStep(5) shows step 4 and showStep(-1) shows step 0.
    m_step = std::clamp(step, 0, pageTabs->count() - 1);
    // Only the current tab is enabled, so steps are reached through Previous and Next rather than
    // by clicking tabs.
    for (int i = 0; i < pageTabs->count(); ++i)
        pageTabs->setTabEnabled(i, i == m_step);
    pageTabs->setCurrentIndex(m_step);
    previousButton->setEnabled(m_step > 0);
    nextButton->setEnabled(m_step < pageTabs->count() - 1);
}

void UsbExportWizard::previousClicked()
{
    showStep(m_step - 1);
}

void UsbExportWizard::nextClicked()
{
    showStep(m_step + 1);
}

void UsbExportWizard::updateEnabling()
{
    // What the card's row and the dialogs' defaults give is shown, not edited here: the screen
    // parameters are changed in their own dialog, and the brightness and clock display go out as
    // they open. Only the power-off times of a schedule in use can be moved.
    screenGroup->setEnabled(updateScreenCheck->isChecked());
    speedGroup->setEnabled(updateSpeedsCheck->isChecked());
    brightnessGroup->setEnabled(updateBrightnessCheck->isChecked());
    powerGroup->setEnabled(updatePowerCheck->isChecked());
    clockGroup->setEnabled(updateClockCheck->isChecked());
    for (QFrame* group : {screenGroup, speedGroup, brightnessGroup, clockGroup})
        for (QWidget* shown : group->findChildren<QWidget*>())
            if (!qobject_cast<QLabel*>(shown))
                shown->setEnabled(false);
    // The power mode and group check boxes always stay off, so only the time edits can change.
    for (QWidget* mode : {static_cast<QWidget*>(noAutoPowerOffRadio), static_cast<QWidget*>(autoPowerOffRadio),
                          static_cast<QWidget*>(group1Check), static_cast<QWidget*>(group2Check)})
        mode->setEnabled(false);
    // The time edits also sit inside powerGroup, so they are editable only when the power update
    // is ticked, automatic power-off is chosen and their group is in use.
    const bool automatic = autoPowerOffRadio->isChecked();
    for (QTimeEdit* t : {group1OnEdit, group1OffEdit})
        t->setEnabled(automatic && group1Check->isChecked());
    for (QTimeEdit* t : {group2OnEdit, group2OffEdit})
        t->setEnabled(automatic && group2Check->isChecked());
}

void UsbExportWizard::showCard(const CardRow& card)
{
    widthSpin->setValue(card.width);
    heightSpin->setValue(card.height);
    // Any non-zero color or oe picks the second entry.
    colourCombo->setCurrentIndex(card.color ? 1 : 0);
    oeCombo->setCurrentIndex(card.oe ? 1 : 0);
    // A stored scan mode of 27 or above, or below 0, selects nothing rather than a wrong entry.
    scanCombo->setCurrentIndex(card.scanmode >= 0 && card.scanmode < kScanModes ? card.scanmode : -1);
    inversionCheck->setChecked(card.turnover);
    mirrorCheck->setChecked(card.mirror);
    decoderCheck->setChecked(card.use138);
    // The five levels go to the five speed spin boxes in order and are clamped to 1 to 30 there.
    const std::array<int, 5> levels = SpeedLevelsOf(ScreenParamsOf(card));
    for (size_t i = 0; i < speeds.size(); ++i)
        speeds[i]->setValue(levels[i]);

    const cmd::PowerPayload power = PowerScheduleOf(card);
    (power.automatic ? autoPowerOffRadio : noAutoPowerOffRadio)->setChecked(true);
    group1Check->setChecked(power.first.used);
    group1OnEdit->setTime(power.first.on);
    group1OffEdit->setTime(power.first.off);
    group2Check->setChecked(power.second.used);
    group2OnEdit->setTime(power.second.on);
    group2OffEdit->setTime(power.second.off);
}

bool UsbExportWizard::openFor(int cardId, const QString& framesWord)
{
    // Returns false without a store or for an unknown card, leaving the dialog unchanged and
    // hidden.
    const std::optional<CardRow> card = m_store ? m_store->cardById(cardId) : std::nullopt;
    if (!card)
        return false;
    currentCardId = cardId;
    showCard(*card);

    // Cleared first, so that listPrograms finds no earlier ticks and every program of the newly
    // opened card comes ticked.
    programList->clear();
    listPrograms(framesWord);
    // Each opening starts with every section unticked, whatever the last opening chose.
    for (QCheckBox* update : {updateScreenCheck, updateSpeedsCheck, updateBrightnessCheck, updatePowerCheck, updateClockCheck})
        update->setChecked(false);
    updateEnabling();
    showStep(0);
    refreshDriveList();
    // Not modal: raise and activateWindow bring an already open dialog to the front.
    show();
    raise();
    activateWindow();
    return true;
}

void UsbExportWizard::listPrograms(const QString& framesWord)
{
    // The card is read again for its width and height, which ShownProgram needs for each caption.
    const std::optional<CardRow> card = m_store ? m_store->cardById(currentCardId) : std::nullopt;
    if (!card)
        return;
    // Listed again (in another language), a program keeps its tick; a new one comes ticked.
    QSet<int> unticked;
    // Only unticked ids are remembered. Program 7 unticked before a relist stays unticked, while a
    // program new to the list is ticked.
    for (int i = 0; i < programList->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem* node = programList->topLevelItem(i); node->checkState(0) != Qt::Checked)
            unticked.insert(node->data(0, Qt::UserRole).toInt());
    programList->clear();
    for (const ProgramRow& p : m_store->programsOfCard(currentCardId)) {
        const ProgramCaptionParts shown = ShownProgram(p, card->width, card->height);
        auto* node = new QTreeWidgetItem(
            programList, QStringList(ProgramNodeCaption(p.name, p.item, shown.pages, framesWord, shown.text)));
        node->setToolTip(0, ProgramNodeToolTip(p.name, p.item, shown.pages, framesWord, shown.text));
        node->setData(0, Qt::UserRole, p.id);
        node->setCheckState(0, unticked.contains(p.id) ? Qt::Unchecked : Qt::Checked);
    }
}

void UsbExportWizard::refreshDriveList()
{
    driveCombo->clear();
    for (const RemovableDrive& d : m_listDrives()) {
        // The root under Qt::UserRole is what sendToDriveClicked copies to. The raw name under
        // Qt::UserRole + 1 feeds setLanguage and the drive-gone message.
        driveCombo->addItem(UiText("usb.driveName", m_language).arg(d.name), d.root);
        driveCombo->setItemData(driveCombo->count() - 1, d.name, Qt::UserRole + 1);
        driveCombo->setItemData(driveCombo->count() - 1, d.root, Qt::ToolTipRole);
    }
    // The first drive found is chosen; with none, the list stays empty and sendToDriveClicked
    // refuses.
    if (driveCombo->count() > 0)
        driveCombo->setCurrentIndex(0);
}

void UsbExportWizard::detectDrives()
{
    refreshDriveList();
    // Drives that are found are simply listed, without a message.
    if (driveCombo->count() == 0)
        Messages::information(this, UiText("usb.noDriveFound", m_language));
}

void UsbExportWizard::saveToFolder()
{
    const QString folder = Messages::folderName(this, UiText("usb.chooseFolder", m_language));
    // An empty folder name means the choice was cancelled. A failed export has already been
    // reported by buildExport, so nothing is copied and nothing more is said.
    if (folder.isEmpty() || !buildExport())
        return;
    copyInto(folder);
}

ExportSections UsbExportWizard::currentSections() const
{
    ExportSections s;
    s.updateScreen = updateScreenCheck->isChecked();
    s.updateSpeeds = updateSpeedsCheck->isChecked();

    s.updateBrightness = updateBrightnessCheck->isChecked();
    // 3 is segments, 2 automatic, and 1 fixed.
    s.brightness.mode = segmentsRadio->isChecked() ? 3 : automaticRadio->isChecked() ? 2 : 1;
    s.brightness.level = levelSlider->value();
    for (size_t k = 0; k < segmentOn.size(); ++k) {
        const QTime t = minuteOf(segmentStart[k]);
        // Each segment carries its on flag, start hour and minute, and level, with seconds
        // dropped.
        s.brightness.segments[k] = {segmentOn[k]->isChecked(), t.hour(), t.minute(), segmentLevel[k]->value()};
    }

    s.updatePower = updatePowerCheck->isChecked();
    s.power.automatic = autoPowerOffRadio->isChecked();
    s.power.first = {group1Check->isChecked(), minuteOf(group1OnEdit), minuteOf(group1OffEdit)};
    s.power.second = {group2Check->isChecked(), minuteOf(group2OnEdit), minuteOf(group2OffEdit)};

    s.updateClock = updateClockCheck->isChecked();
    // Nothing chosen in the first list counts as shown, as the card's clock display opens.
    s.clock.shown = clockShownCombo->currentIndex() != 1;
    // Only the first entry gives '1'; the second, or nothing chosen, gives '2'.
    s.clock.format = clockFormatCombo->currentIndex() == 0 ? '1' : '2';
    // Takes the first character of the chosen effect's code, such as '3' for code "3". With no
    // entry or an empty code it keeps `fallback`, the value ExportSections starts with.
    const auto code = [](const QComboBox* box, char fallback) {
        const QString c = box->currentData().toString();
        return c.isEmpty() ? fallback : c.at(0).toLatin1();
    };
    s.clock.entry = code(entryEffectCombo, s.clock.entry);
    s.clock.exit = code(exitEffectCombo, s.clock.exit);
    s.clock.border = code(borderCombo, s.clock.border);
    // Colour entries 0 to 2 become '1' to '3'; nothing chosen (-1) counts as red, '1'.
    s.clock.colour = char('1' + std::clamp(clockColourCombo->currentIndex(), 0, 2));
    s.clock.speed = clockSpeedSpin->value();
    s.clock.stay = clockHoldSpin->value();
    s.clock.repeat = clockRepeatSpin->value();
    return s;
}

QString UsbExportWizard::exportPath() const
{
    const QString store = m_store ? m_store->path() : QString();
    // The export file sits in the store's folder, or in the current directory when there is no
    // store path.
    return QDir(store.isEmpty() ? QDir::currentPath() : QFileInfo(store).absolutePath()).filePath(kExportFileName);
}

QList<ProgramRow> UsbExportWizard::tickedPrograms() const
{
    QList<ProgramRow> out;
    for (int i = 0; i < programList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = programList->topLevelItem(i);
        if (node->checkState(0) != Qt::Checked)
            continue;
        // A program deleted since it was listed is left out without notice.
        if (std::optional<ProgramRow> p = m_store->program(node->data(0, Qt::UserRole).toInt()))
            out << *p;
    }
    return out;
}

void UsbExportWizard::sendToDriveClicked()
{
    if (driveCombo->count() == 0) {
        Messages::information(this, UiText("usb.noDrive", m_language));
        return;
    }
    if (buildExport())
        copyToDrive(driveCombo->currentData().toString());
}

bool UsbExportWizard::buildExport()
{
    // currentSections carries only on/off flags for the screen and the speeds, so their values
    // reach WriteExportFile through this stored row, not the controls.
    const std::optional<CardRow> card = m_store ? m_store->cardById(currentCardId) : std::nullopt;
    if (!card)
        return false;
    const ExportResult r =
        WriteExportFile(exportPath(), *card, currentSections(), tickedPrograms(), m_clock(), m_language);
    QStringList skipped;
    // Each skipped program becomes one line, "name: reason".
    for (const ExportSkip& s : r.skipped)
        skipped << QStringLiteral("%1: %2").arg(s.program, s.message);
    if (!r.ok()) {
        // When every program was left out, the reasons are the answer.
        QString text = r.refusal == ExportResult::WriteFailed ? DescribeFileProblem(r.file, m_language)
                                                              : ExportRefusalText(r, m_language);
        if (!skipped.isEmpty())
            text += u'\n' + skipped.join(u'\n');
        Messages::warning(this, text);
        return false;
    }
    // Programs left out do not stop the copy: the operator is told, and the export still counts as
    // built.
    if (!skipped.isEmpty())
        Messages::information(this, UiText("usb.skipped", m_language) + u'\n' + skipped.join(u'\n'));
    return true;
}

bool UsbExportWizard::copyToDrive(const QString& root)
{
    // The stick may have been pulled since it was listed: say so rather than write into the empty
    // folder it was mounted on.
    const RemovableDrive* listed = nullptr;
    // The drives are listed again now, and the chosen root must both appear in that list and still
    // be a directory.
    const QList<RemovableDrive> now = m_listDrives();
    for (const RemovableDrive& d : now)
        if (d.root == root)
            listed = &d;
    if (!listed || !QFileInfo(root).isDir()) {
        Messages::warning(
            this, UiText("usb.driveGone", m_language).arg(driveCombo->currentData(Qt::UserRole + 1).toString()));
        return false;
    }
    return copyInto(root);
}

bool UsbExportWizard::copyInto(const QString& folder)
{
    const QString target = QDir(folder).filePath(kExportFileName);
    // An existing file is replaced only when the operator answers Ok.
    if (QFileInfo::exists(target) && Messages::question(this, UiText("usb.exists", m_language)) != QMessageBox::Ok)
        return false;
    QByteArray bytes;
    FileProblem problem;
    // The export file just written is read back, with a size limit of the header plus
    // kMaxExportRecords blocks of kBlockSize, and written to the target.
    if (!ReadUserFile(exportPath(), kExportHeaderSize + kMaxExportRecords * qint64(kBlockSize), &bytes, &problem) ||
        !WriteUserFile(target, bytes, &problem)) {
        // A stick that holds the project store under the export file's name is writable all the
        // same: the operator is told which file stood in the way.
        const bool storeInTheWay = problem.kind == FileProblem::IsStore || problem.kind == FileProblem::IsStoreJournal ||
                                   problem.kind == FileProblem::IsStoreLock;
        // Any other read or write problem gets the general copy-failed message.
        Messages::warning(this, storeInTheWay ? DescribeFileProblem(problem, m_language)
                                              : UiText("usb.copyFailed", m_language));
        return false;
    }
    Messages::information(this, UiText("usb.copied", m_language));
    return true;
}

} // namespace qv
