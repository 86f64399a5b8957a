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

constexpr int kScanModes = 27;

constexpr int kSpeedLevels = 30;

QFrame* section(QWidget* parent, const char* name)
{
    auto* f = named<QFrame>(parent, name);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

QTime minuteOf(const QTimeEdit* t)
{
    return QTime(t->time().hour(), t->time().minute());
}

} // namespace

Tudiskf::Tudiskf(ProjectStore* store, int language, QWidget* parent)
    : QDialog(parent), m_store(store), m_language(language)
{
    setObjectName(QStringLiteral("Tudiskf"));
    m_listDrives = [] { return qv::ListRemovableDrives(); };
    m_clock = [] { return QDateTime::currentDateTime(); };

    PageControl1 = named<QTabWidget>(this, "PageControl1");
    // The five steps are read as a row: all of them in view, never behind scroll arrows.
    PageControl1->setUsesScrollButtons(false);
    PageControl1->addTab(buildParametersPage(), QString());
    PageControl1->addTab(buildBrightnessPage(), QString());
    PageControl1->addTab(buildPowerPage(), QString());
    PageControl1->addTab(buildClockPage(), QString());
    PageControl1->addTab(buildProgramsPage(), QString());

    RzBitBtn1 = named<QPushButton>(this, "RzBitBtn1");
    RzBitBtn2 = named<QPushButton>(this, "RzBitBtn2");
    RzBitBtn5 = named<QPushButton>(this, "RzBitBtn5");
    m_texts.append({RzBitBtn1, "usb.prev"});
    m_texts.append({RzBitBtn2, "usb.next"});
    m_texts.append({RzBitBtn5, "usb.close"});
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2, RzBitBtn5})
        b->setAutoDefault(false);
    connect(RzBitBtn1, &QPushButton::clicked, this, &Tudiskf::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &Tudiskf::RzBitBtn2Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    buttons->addSpacing(12);
    buttons->addWidget(RzBitBtn5);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    for (QCheckBox* update : {RzCheckBox1, RzCheckBox4, RzCheckBox5, RzCheckBox8, RzCheckBox9})
        connect(update, &QCheckBox::toggled, this, &Tudiskf::updateEnabling);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(RzRadioButton2),
                               static_cast<QAbstractButton*>(RzCheckBox7), static_cast<QAbstractButton*>(RzCheckBox6)})
        connect(b, &QAbstractButton::toggled, this, &Tudiskf::updateEnabling);

    // The brightness and clock display open at their dialogs' defaults.
    const cmd::BrightnessPayload light = DefaultBrightness();
    RzRadioButton4->setChecked(true);
    RzTrackBar1->setValue(light.level);
    for (size_t k = 0; k < segmentOn.size(); ++k) {
        const cmd::BrightnessSegment& s = light.segments[k];
        segmentOn[k]->setChecked(s.on);
        segmentStart[k]->setTime(QTime(s.hour, s.minute));
        segmentLevel[k]->setValue(s.level);
    }
    sp2->setValue(5);
    RzNumericEdit1->setValue(3);
    rp2->setValue(1);

    fillLists();
    RzComboBox3->setCurrentIndex(-1);
    RzComboBox2->setCurrentIndex(1);
    setLanguage(language);
    showStep(0);
    updateEnabling();
}

Tudiskf::~Tudiskf() = default;

QWidget* Tudiskf::buildParametersPage()
{
    auto* page = named<QWidget>(this, "TabSheet1");
    RzCheckBox1 = named<QCheckBox>(page, "RzCheckBox1");
    m_texts.append({RzCheckBox1, "usb.updateScreen"});
    screenGroup = section(page, "screenGroup");
    kw = NumberField(screenGroup, QStringLiteral("kw"), 0, 2032);
    kh = NumberField(screenGroup, QStringLiteral("kh"), 0, 512);
    cl = named<QComboBox>(screenGroup, "cl");
    RzComboBox4 = named<QComboBox>(screenGroup, "RzComboBox4");
    RzComboBox7 = named<QComboBox>(screenGroup, "RzComboBox7");
    RzComboBox7->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    RzCheckBox2 = named<QCheckBox>(screenGroup, "RzCheckBox2");
    RzCheckBox3 = named<QCheckBox>(screenGroup, "RzCheckBox3");
    RzCheckBox12 = named<QCheckBox>(screenGroup, "RzCheckBox12");
    m_texts.append({RzCheckBox2, "usb.inversion"});
    m_texts.append({RzCheckBox3, "usb.mirror"});
    m_texts.append({RzCheckBox12, "usb.decoder"});
    auto* screen = new QGridLayout(screenGroup);
    const auto labelled = [this, screen](QWidget* parent, int row, int column, const char* name, const char* key,
                                         QWidget* control) {
        auto* label = named<QLabel>(parent, name);
        m_texts.append({label, key});
        screen->addWidget(label, row, column);
        screen->addWidget(control, row, column + 1);
    };
    labelled(screenGroup, 0, 0, "widthLabel", "usb.width", kw);
    labelled(screenGroup, 0, 2, "heightLabel", "usb.height", kh);
    labelled(screenGroup, 1, 0, "colourLabel", "usb.colour", cl);
    labelled(screenGroup, 1, 2, "oeLabel", "usb.oe", RzComboBox4);
    auto* scanLabel = named<QLabel>(screenGroup, "scanLabel");
    m_texts.append({scanLabel, "usb.scan"});
    screen->addWidget(scanLabel, 2, 0);
    screen->addWidget(RzComboBox7, 2, 1, 1, 3);
    screen->addWidget(RzCheckBox2, 3, 0, 1, 2);
    screen->addWidget(RzCheckBox3, 3, 2, 1, 2);
    screen->addWidget(RzCheckBox12, 4, 0, 1, 4);
    screen->setColumnStretch(1, 1);
    screen->setColumnStretch(3, 1);

    RzCheckBox4 = named<QCheckBox>(page, "RzCheckBox4");
    m_texts.append({RzCheckBox4, "usb.updateSpeeds"});
    speedGroup = section(page, "speedGroup");
    auto* speedGrid = new QGridLayout(speedGroup);
    static const char* const speedKeys[] = {"usb.dspeed", "usb.dtime", "usb.lspeed", "usb.bdspeed1", "usb.bdspeed2"};
    for (int i = 0; i < 5; ++i) {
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
    layout->addWidget(RzCheckBox1);
    layout->addWidget(screenGroup);
    layout->addWidget(RzCheckBox4);
    layout->addWidget(speedGroup);
    layout->addWidget(paramsNote);
    layout->addWidget(keep);
    layout->addStretch();
    return page;
}

QWidget* Tudiskf::buildBrightnessPage()
{
    auto* page = named<QWidget>(this, "TabSheet2");
    RzCheckBox5 = named<QCheckBox>(page, "RzCheckBox5");
    m_texts.append({RzCheckBox5, "usb.updateBrightness"});
    brightnessGroup = section(page, "brightnessGroup");
    RzRadioButton4 = named<QRadioButton>(brightnessGroup, "RzRadioButton4");
    RzRadioButton5 = named<QRadioButton>(brightnessGroup, "RzRadioButton5");
    RzRadioButton6 = named<QRadioButton>(brightnessGroup, "RzRadioButton6");
    m_texts.append({RzRadioButton4, "usb.fixed"});
    m_texts.append({RzRadioButton5, "usb.automatic"});
    m_texts.append({RzRadioButton6, "usb.segments"});
    auto* fixedShown = named<QLabel>(brightnessGroup, "RzLabel60");
    m_levelShown << fixedShown;
    RzTrackBar1 = LevelBar(brightnessGroup, QStringLiteral("RzTrackBar1"), fixedShown, 120);

    auto* grid = new QGridLayout(brightnessGroup);
    grid->addWidget(RzRadioButton4, 0, 0);
    grid->addWidget(RzTrackBar1, 0, 1, 1, 2);
    grid->addWidget(fixedShown, 0, 3);
    grid->addWidget(RzRadioButton5, 1, 0, 1, 4);
    grid->addWidget(RzRadioButton6, 2, 0, 1, 4);
    for (int k = 0; k < 4; ++k) {
        const size_t i = size_t(k);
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
        for (QAbstractButton* b :
             {static_cast<QAbstractButton*>(RzRadioButton6), static_cast<QAbstractButton*>(segmentOn[i])})
            connect(b, &QAbstractButton::toggled, this, &Tudiskf::updateEnabling);
    }
    grid->setColumnStretch(2, 1);

    auto* keep = named<QLabel>(page, "keepNote2");
    m_texts.append({keep, "usb.keep"});
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(RzCheckBox5);
    layout->addWidget(brightnessGroup);
    layout->addWidget(keep);
    layout->addStretch();
    return page;
}

QWidget* Tudiskf::buildPowerPage()
{
    auto* page = named<QWidget>(this, "TabSheet3");
    RzCheckBox8 = named<QCheckBox>(page, "RzCheckBox8");
    m_texts.append({RzCheckBox8, "usb.updatePower"});
    powerGroup = section(page, "powerGroup");
    RzRadioButton1 = named<QRadioButton>(powerGroup, "RzRadioButton1");
    RzRadioButton2 = named<QRadioButton>(powerGroup, "RzRadioButton2");
    m_texts.append({RzRadioButton1, "usb.noPowerOff"});
    m_texts.append({RzRadioButton2, "usb.powerOff"});
    RzCheckBox7 = named<QCheckBox>(powerGroup, "RzCheckBox7");
    RzCheckBox6 = named<QCheckBox>(powerGroup, "RzCheckBox6");
    m_texts.append({RzCheckBox7, "usb.group1"});
    m_texts.append({RzCheckBox6, "usb.group2"});
    RzDateTimePicker5 = TimeOfDay(powerGroup, QStringLiteral("RzDateTimePicker5"));
    RzDateTimePicker6 = TimeOfDay(powerGroup, QStringLiteral("RzDateTimePicker6"));
    RzDateTimePicker7 = TimeOfDay(powerGroup, QStringLiteral("RzDateTimePicker7"));
    RzDateTimePicker8 = TimeOfDay(powerGroup, QStringLiteral("RzDateTimePicker8"));

    auto* grid = new QGridLayout(powerGroup);
    grid->addWidget(RzRadioButton1, 0, 0, 1, 5);
    grid->addWidget(RzRadioButton2, 1, 0, 1, 5);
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
    group(2, RzCheckBox7, RzDateTimePicker5, RzDateTimePicker6);
    group(3, RzCheckBox6, RzDateTimePicker7, RzDateTimePicker8);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(4, 1);

    auto* where = named<QLabel>(page, "powerNote");
    m_texts.append({where, "usb.powerNote"});
    auto* keep = named<QLabel>(page, "keepNote3");
    m_texts.append({keep, "usb.keep"});
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(RzCheckBox8);
    layout->addWidget(powerGroup);
    layout->addWidget(where);
    layout->addWidget(keep);
    layout->addStretch();
    return page;
}

QWidget* Tudiskf::buildClockPage()
{
    auto* page = named<QWidget>(this, "TabSheet4");
    RzCheckBox9 = named<QCheckBox>(page, "RzCheckBox9");
    m_texts.append({RzCheckBox9, "usb.updateClock"});
    clockGroup = section(page, "clockGroup");
    RzComboBox3 = named<QComboBox>(clockGroup, "RzComboBox3");
    RzComboBox2 = named<QComboBox>(clockGroup, "RzComboBox2");
    mode2 = named<QComboBox>(clockGroup, "mode2");
    lmode2 = named<QComboBox>(clockGroup, "lmode2");
    around = named<QComboBox>(clockGroup, "around");
    colorsel = named<QComboBox>(clockGroup, "colorsel");
    sp2 = NumberField(clockGroup, QStringLiteral("sp2"), 1, 9);
    RzNumericEdit1 = NumberField(clockGroup, QStringLiteral("RzNumericEdit1"), 0, 9);
    rp2 = NumberField(clockGroup, QStringLiteral("rp2"), 1, 9);

    auto* grid = new QGridLayout(clockGroup);
    const std::pair<const char*, QWidget*> rows[] = {{"usb.clockShown", RzComboBox3},
                                                     {"usb.clockFormat", RzComboBox2},
                                                     {"usb.entry", mode2},
                                                     {"usb.exit", lmode2},
                                                     {"usb.border", around},
                                                     {"usb.clockColour", colorsel},
                                                     {"usb.speed", sp2},
                                                     {"usb.stay", RzNumericEdit1},
                                                     {"usb.repeat", rp2}};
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
    for (QComboBox* list : {RzComboBox3, RzComboBox2, mode2, lmode2, around, colorsel})
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* keep = named<QLabel>(page, "keepNote4");
    m_texts.append({keep, "usb.keep"});
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(RzCheckBox9);
    layout->addWidget(clockGroup);
    layout->addWidget(keep);
    layout->addStretch();
    return page;
}

QWidget* Tudiskf::buildProgramsPage()
{
    auto* page = named<QWidget>(this, "TabSheet5");
    RzCheckTree1 = named<QTreeWidget>(page, "RzCheckTree1");
    RzCheckTree1->setHeaderHidden(true);
    RzCheckTree1->setRootIsDecorated(false);
    RzComboBox1 = named<QComboBox>(page, "RzComboBox1");
    RzComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    RzBitBtn3 = named<QPushButton>(page, "RzBitBtn3");
    RzBitBtn4 = named<QPushButton>(page, "RzBitBtn4");
    saveToFolderButton = named<QPushButton>(page, "saveToFolderButton");
    m_texts.append({RzBitBtn3, "usb.detect"});
    m_texts.append({RzBitBtn4, "usb.send"});
    m_texts.append({saveToFolderButton, "usb.saveToFolder"});
    for (QPushButton* b : {RzBitBtn3, RzBitBtn4, saveToFolderButton})
        b->setAutoDefault(false);
    connect(RzBitBtn3, &QPushButton::clicked, this, &Tudiskf::detectDrives);
    connect(RzBitBtn4, &QPushButton::clicked, this, &Tudiskf::RzBitBtn4Click);
    connect(saveToFolderButton, &QPushButton::clicked, this, &Tudiskf::saveToFolder);
    instructions = named<QLabel>(page, "instructions");
    m_texts.append({instructions, "usb.instructions"});
    auto* listLabel = named<QLabel>(page, "programsLabel");
    m_texts.append({listLabel, "usb.programs"});
    auto* driveLabel = named<QLabel>(page, "driveLabel");
    m_texts.append({driveLabel, "usb.drive"});

    auto* drive = new QHBoxLayout;
    drive->addWidget(driveLabel);
    drive->addWidget(RzComboBox1, 1);
    drive->addWidget(RzBitBtn3);
    drive->addWidget(RzBitBtn4);
    auto* folder = new QHBoxLayout;
    folder->addStretch();
    folder->addWidget(saveToFolderButton);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(listLabel);
    layout->addWidget(RzCheckTree1, 1);
    layout->addLayout(drive);
    layout->addLayout(folder);
    layout->addWidget(instructions);
    return page;
}

void Tudiskf::setLanguage(int language)
{
    m_language = language;
    setWindowTitle(UiText("usb.caption", language));
    static const char* const pages[] = {"usb.page0", "usb.page1", "usb.page2", "usb.page3", "usb.page4"};
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabText(i, UiText(pages[i], language));
    for (const auto& [widget, key] : m_texts) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(UiText(key, language));
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setText(UiText(key, language));
    }
    fillLists();
    // The drives' names are worded in the language too.
    for (int i = 0; i < RzComboBox1->count(); ++i)
        RzComboBox1->setItemText(
            i, UiText("usb.driveName", language).arg(RzComboBox1->itemData(i, Qt::UserRole + 1).toString()));
}

void Tudiskf::fillLists()
{
    // Refilled in another language, each list keeps the entry it showed (nothing chosen stays so).
    const QStringList rows =
        m_store ? m_store->texts(MainTextWindow(), m_language >= 1 && m_language <= 3 ? m_language : 1) : QStringList();
    const auto fromRows = [&rows](QComboBox* box, int firstRow, int count) {
        const int chosen = box->currentIndex();
        const QSignalBlocker quiet(box);
        box->clear();
        for (int i = 0; i < count; ++i) {
            QString text = rows.value(firstRow + i - 1);
            // A table that falls short names the entry by its code, so every stored index has one.
            if (text.isEmpty())
                text = ItemValue(firstRow < kFirstFormatRow ? kScreenParameterTexts : kClockTexts, firstRow + i);
            box->addItem(text);
        }
        box->setCurrentIndex(chosen);
    };
    fromRows(RzComboBox4, kFirstOeRow, 2);
    fromRows(cl, kFirstColourRow, 2);
    fromRows(RzComboBox7, kFirstScanRow, kScanModes);
    fromRows(RzComboBox2, kFirstFormatRow, 2);
    fromRows(RzComboBox3, kFirstShownRow, 2);

    if (m_store)
        m_effects = ReadClockEffects(*m_store, m_language);
    FillEffectList(mode2, m_effects.entries, 0);
    FillEffectList(lmode2, m_effects.exits, 1);
    FillEffectList(around, m_effects.borders, 0);
    FillColourList(colorsel, m_language);
}

void Tudiskf::showStep(int step)
{
    m_step = std::clamp(step, 0, PageControl1->count() - 1);
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabEnabled(i, i == m_step);
    PageControl1->setCurrentIndex(m_step);
    RzBitBtn1->setEnabled(m_step > 0);
    RzBitBtn2->setEnabled(m_step < PageControl1->count() - 1);
}

void Tudiskf::RzBitBtn1Click()
{
    showStep(m_step - 1);
}

void Tudiskf::RzBitBtn2Click()
{
    showStep(m_step + 1);
}

void Tudiskf::updateEnabling()
{
    // What the card's row and the dialogs' defaults give is shown, not edited here: the screen
    // parameters are changed in their own dialog, and the brightness and clock display go out as
    // they open. Only the power-off times of a schedule in use can be moved.
    screenGroup->setEnabled(RzCheckBox1->isChecked());
    speedGroup->setEnabled(RzCheckBox4->isChecked());
    brightnessGroup->setEnabled(RzCheckBox5->isChecked());
    powerGroup->setEnabled(RzCheckBox8->isChecked());
    clockGroup->setEnabled(RzCheckBox9->isChecked());
    for (QFrame* group : {screenGroup, speedGroup, brightnessGroup, clockGroup})
        for (QWidget* shown : group->findChildren<QWidget*>())
            if (!qobject_cast<QLabel*>(shown))
                shown->setEnabled(false);
    for (QWidget* mode : {static_cast<QWidget*>(RzRadioButton1), static_cast<QWidget*>(RzRadioButton2),
                          static_cast<QWidget*>(RzCheckBox7), static_cast<QWidget*>(RzCheckBox6)})
        mode->setEnabled(false);
    const bool automatic = RzRadioButton2->isChecked();
    for (QTimeEdit* t : {RzDateTimePicker5, RzDateTimePicker6})
        t->setEnabled(automatic && RzCheckBox7->isChecked());
    for (QTimeEdit* t : {RzDateTimePicker7, RzDateTimePicker8})
        t->setEnabled(automatic && RzCheckBox6->isChecked());
}

void Tudiskf::showCard(const CardRow& card)
{
    kw->setValue(card.width);
    kh->setValue(card.height);
    cl->setCurrentIndex(card.color ? 1 : 0);
    RzComboBox4->setCurrentIndex(card.oe ? 1 : 0);
    RzComboBox7->setCurrentIndex(card.scanmode >= 0 && card.scanmode < kScanModes ? card.scanmode : -1);
    RzCheckBox2->setChecked(card.turnover);
    RzCheckBox3->setChecked(card.mirror);
    RzCheckBox12->setChecked(card.use138);
    const std::array<int, 5> levels = SpeedLevelsOf(ScreenParamsOf(card));
    for (size_t i = 0; i < speeds.size(); ++i)
        speeds[i]->setValue(levels[i]);

    const cmd::PowerPayload power = PowerScheduleOf(card);
    (power.automatic ? RzRadioButton2 : RzRadioButton1)->setChecked(true);
    RzCheckBox7->setChecked(power.first.used);
    RzDateTimePicker5->setTime(power.first.on);
    RzDateTimePicker6->setTime(power.first.off);
    RzCheckBox6->setChecked(power.second.used);
    RzDateTimePicker7->setTime(power.second.on);
    RzDateTimePicker8->setTime(power.second.off);
}

bool Tudiskf::openFor(int cardId, const QString& framesWord)
{
    const std::optional<CardRow> card = m_store ? m_store->cardById(cardId) : std::nullopt;
    if (!card)
        return false;
    Tag = cardId;
    showCard(*card);

    RzCheckTree1->clear();
    listPrograms(framesWord);
    for (QCheckBox* update : {RzCheckBox1, RzCheckBox4, RzCheckBox5, RzCheckBox8, RzCheckBox9})
        update->setChecked(false);
    updateEnabling();
    showStep(0);
    ListRemovableDrives();
    show();
    raise();
    activateWindow();
    return true;
}

void Tudiskf::listPrograms(const QString& framesWord)
{
    const std::optional<CardRow> card = m_store ? m_store->cardById(Tag) : std::nullopt;
    if (!card)
        return;
    // Listed again (in another language), a program keeps its tick; a new one comes ticked.
    QSet<int> unticked;
    for (int i = 0; i < RzCheckTree1->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem* node = RzCheckTree1->topLevelItem(i); node->checkState(0) != Qt::Checked)
            unticked.insert(node->data(0, Qt::UserRole).toInt());
    RzCheckTree1->clear();
    for (const ProgramRow& p : m_store->programsOfCard(Tag)) {
        const ProgramCaptionParts shown = ShownProgram(p, card->width, card->height);
        auto* node = new QTreeWidgetItem(
            RzCheckTree1, QStringList(ProgramNodeCaption(p.name, p.item, shown.pages, framesWord, shown.text)));
        node->setToolTip(0, ProgramNodeToolTip(p.name, p.item, shown.pages, framesWord, shown.text));
        node->setData(0, Qt::UserRole, p.id);
        node->setCheckState(0, unticked.contains(p.id) ? Qt::Unchecked : Qt::Checked);
    }
}

void Tudiskf::ListRemovableDrives()
{
    RzComboBox1->clear();
    for (const RemovableDrive& d : m_listDrives()) {
        RzComboBox1->addItem(UiText("usb.driveName", m_language).arg(d.name), d.root);
        RzComboBox1->setItemData(RzComboBox1->count() - 1, d.name, Qt::UserRole + 1);
        RzComboBox1->setItemData(RzComboBox1->count() - 1, d.root, Qt::ToolTipRole);
    }
    if (RzComboBox1->count() > 0)
        RzComboBox1->setCurrentIndex(0);
}

void Tudiskf::detectDrives()
{
    ListRemovableDrives();
    if (RzComboBox1->count() == 0)
        Messages::information(this, UiText("usb.noDriveFound", m_language));
}

void Tudiskf::saveToFolder()
{
    const QString folder = Messages::folderName(this, UiText("usb.chooseFolder", m_language));
    if (folder.isEmpty() || !buildExport())
        return;
    copyInto(folder);
}

ExportSections Tudiskf::currentSections() const
{
    ExportSections s;
    s.updateScreen = RzCheckBox1->isChecked();
    s.updateSpeeds = RzCheckBox4->isChecked();

    s.updateBrightness = RzCheckBox5->isChecked();
    s.brightness.mode = RzRadioButton6->isChecked() ? 3 : RzRadioButton5->isChecked() ? 2 : 1;
    s.brightness.level = RzTrackBar1->value();
    for (size_t k = 0; k < segmentOn.size(); ++k) {
        const QTime t = minuteOf(segmentStart[k]);
        s.brightness.segments[k] = {segmentOn[k]->isChecked(), t.hour(), t.minute(), segmentLevel[k]->value()};
    }

    s.updatePower = RzCheckBox8->isChecked();
    s.power.automatic = RzRadioButton2->isChecked();
    s.power.first = {RzCheckBox7->isChecked(), minuteOf(RzDateTimePicker5), minuteOf(RzDateTimePicker6)};
    s.power.second = {RzCheckBox6->isChecked(), minuteOf(RzDateTimePicker7), minuteOf(RzDateTimePicker8)};

    s.updateClock = RzCheckBox9->isChecked();
    // Nothing chosen in the first list counts as shown, as the card's clock display opens.
    s.clock.shown = RzComboBox3->currentIndex() != 1;
    s.clock.format = RzComboBox2->currentIndex() == 0 ? '1' : '2';
    const auto code = [](const QComboBox* box, char fallback) {
        const QString c = box->currentData().toString();
        return c.isEmpty() ? fallback : c.at(0).toLatin1();
    };
    s.clock.entry = code(mode2, s.clock.entry);
    s.clock.exit = code(lmode2, s.clock.exit);
    s.clock.border = code(around, s.clock.border);
    s.clock.colour = char('1' + std::clamp(colorsel->currentIndex(), 0, 2));
    s.clock.speed = sp2->value();
    s.clock.stay = RzNumericEdit1->value();
    s.clock.repeat = rp2->value();
    return s;
}

QString Tudiskf::exportPath() const
{
    const QString store = m_store ? m_store->path() : QString();
    return QDir(store.isEmpty() ? QDir::currentPath() : QFileInfo(store).absolutePath()).filePath(kExportFileName);
}

QList<ProgramRow> Tudiskf::tickedPrograms() const
{
    QList<ProgramRow> out;
    for (int i = 0; i < RzCheckTree1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = RzCheckTree1->topLevelItem(i);
        if (node->checkState(0) != Qt::Checked)
            continue;
        if (std::optional<ProgramRow> p = m_store->program(node->data(0, Qt::UserRole).toInt()))
            out << *p;
    }
    return out;
}

void Tudiskf::RzBitBtn4Click()
{
    if (RzComboBox1->count() == 0) {
        Messages::information(this, UiText("usb.noDrive", m_language));
        return;
    }
    if (buildExport())
        copyToDrive(RzComboBox1->currentData().toString());
}

bool Tudiskf::buildExport()
{
    const std::optional<CardRow> card = m_store ? m_store->cardById(Tag) : std::nullopt;
    if (!card)
        return false;
    const ExportResult r =
        WriteExportFile(exportPath(), *card, currentSections(), tickedPrograms(), m_clock(), m_language);
    QStringList skipped;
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
    if (!skipped.isEmpty())
        Messages::information(this, UiText("usb.skipped", m_language) + u'\n' + skipped.join(u'\n'));
    return true;
}

bool Tudiskf::copyToDrive(const QString& root)
{
    // The stick may have been pulled since it was listed: say so rather than write into the empty
    // folder it was mounted on.
    const RemovableDrive* listed = nullptr;
    const QList<RemovableDrive> now = m_listDrives();
    for (const RemovableDrive& d : now)
        if (d.root == root)
            listed = &d;
    if (!listed || !QFileInfo(root).isDir()) {
        Messages::warning(
            this, UiText("usb.driveGone", m_language).arg(RzComboBox1->currentData(Qt::UserRole + 1).toString()));
        return false;
    }
    return copyInto(root);
}

bool Tudiskf::copyInto(const QString& folder)
{
    const QString target = QDir(folder).filePath(kExportFileName);
    if (QFileInfo::exists(target) && Messages::question(this, UiText("usb.exists", m_language)) != QMessageBox::Ok)
        return false;
    QByteArray bytes;
    FileProblem problem;
    if (!ReadUserFile(exportPath(), kExportHeaderSize + kMaxExportRecords * qint64(kBlockSize), &bytes, &problem) ||
        !WriteUserFile(target, bytes, &problem)) {
        // A stick that holds the project store under the export file's name is writable all the
        // same: the operator is told which file stood in the way.
        const bool storeInTheWay = problem.kind == FileProblem::IsStore || problem.kind == FileProblem::IsStoreJournal ||
                                   problem.kind == FileProblem::IsStoreLock;
        Messages::warning(this, storeInTheWay ? DescribeFileProblem(problem, m_language)
                                              : UiText("usb.copyFailed", m_language));
        return false;
    }
    Messages::information(this, UiText("usb.copied", m_language));
    return true;
}

} // namespace qv
