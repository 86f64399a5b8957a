#include "clockdialog.h"

#include "admin/ui/settingwidgets.h"
#include "admin/ui/tabletexts.h"
#include "link/link.h"
#include "link/ui/sendbutton.h"
#include "store/languagetable.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/named.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace qv {

namespace {

// The sizes of the two lists of the panel.
constexpr int kListEntries = 2;
// The kept texts before the date and before the weekday of a reading.
constexpr int kClockLabelRow = 175;
constexpr int kWeekdayLabelRow = 177;

// A drift beyond the second a reading can be off by is the card's own.
constexpr qint64 kNoticeableDrift = 2;

char codeOf(const QComboBox* box)
{
    const QString code = box->currentData().toString();
    return code.isEmpty() ? char(0) : char(code.at(0).unicode());
}

void chooseCode(QComboBox* box, char code)
{
    const int at = box->findData(QString(QLatin1Char(code)));
    if (at >= 0)
        box->setCurrentIndex(at);
}

} // namespace

// The rows of the language table this window shows, tied to its controls by object name.
constexpr TextEntry kClockEntries[] = {
    texts::control(36, "RzBitBtn6"),      texts::control(74, "RzBitBtn8"),      texts::title(85),
    texts::control(86, "RzGroupBox6"),    texts::control(87, "RzBitBtn3"),      texts::control(88, "RzBitBtn2"),
    texts::control(90, "RzLabel13"),      texts::control(91, "RzLabel36"),      texts::control(92, "RzLabel18"),
    texts::control(93, "RzLabel16"),      texts::control(94, "RzLabel25"),      texts::control(95, "RzLabel31"),
    texts::control(96, "RzLabel17"),      texts::control(97, "RzLabel9"),       texts::control(98, "RzLabel4"),
    texts::clearList(178, "RzComboBox1"), texts::item(178, "RzComboBox1", "1"), texts::item(179, "RzComboBox1", "2"),
    texts::select(179, "RzComboBox1", 1), texts::clearList(180, "RzComboBox2"), texts::item(180, "RzComboBox2", "1"),
    texts::item(181, "RzComboBox2", "2"), texts::select(181, "RzComboBox2", 0),
};
const WindowTexts kClockTexts{"TTimeF", kClockEntries};

ClockDialog::ClockDialog(ProjectStore* store, Link* link, int language, QWidget* parent)
    : QDialog(parent), m_store(store), m_link(link), m_language(language),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("TTimeF"));
    buildCalibration();
    buildDisplayPanel();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(calibrationGroup);
    layout->addWidget(displayPanel);
    layout->addStretch();

    // Return finishes a typed number; it must never press a button that talks to the card.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    connect(sendTimeButton, &QPushButton::clicked, this, &ClockDialog::sendTimeClicked);
    connect(readTimeButton, &QPushButton::clicked, this, &ClockDialog::readTimeClicked);
    connect(sendDisplayButton, &QPushButton::clicked, this, &ClockDialog::sendDisplayClicked);
    connect(readDisplayButton, &QPushButton::clicked, this, &ClockDialog::readDisplayClicked);

    // The language table empties these two lists and selects its defaults whenever it is applied:
    // only a choice the operator makes is remembered, and put back once the table is through.
    connect(clockShownCombo, &QComboBox::activated, this, [this](int index) { m_shownIndex = index; });
    connect(formatCombo, &QComboBox::activated, this, [this](int index) { m_formatIndex = index; });
    connect(clockShownCombo, &QComboBox::currentIndexChanged, this, &ClockDialog::followShown);

    if (m_store)
        m_effects = ReadClockEffects(*m_store, language);
    m_catalogueRead = m_effects.usable();
    // Without the catalogue's codes the panel has nothing to send.
    sendDisplayButton->setEnabled(m_catalogueRead);
    readDisplayButton->setEnabled(m_catalogueRead);

    applyTableTexts();
    fillEffectLists();
    fillColours();
    showDisplay(DefaultClockDisplay(m_effects));
    setLanguage(language);
}

ClockDialog::~ClockDialog() = default;

void ClockDialog::buildCalibration()
{
    calibrationGroup = named<QGroupBox>(this, "RzGroupBox6");
    cardClockLabel = named<QLabel>(calibrationGroup, "RzLabel3");
    cardClockLabel->setTextFormat(Qt::PlainText);
    cardClockLabel->setStyleSheet(QStringLiteral("color: blue;"));
    clockDrift = named<QLabel>(calibrationGroup, "clockDrift");
    clockDrift->setTextFormat(Qt::PlainText);
    sendTimeButton = named<QPushButton>(calibrationGroup, "RzBitBtn3");
    readTimeButton = named<QPushButton>(calibrationGroup, "RzBitBtn2");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sendTimeButton);
    buttons->addWidget(readTimeButton);
    buttons->addStretch();
    auto* column = new QVBoxLayout(calibrationGroup);
    column->addWidget(cardClockLabel);
    column->addWidget(clockDrift);
    column->addLayout(buttons);
}

void ClockDialog::buildDisplayPanel()
{
    displayPanel = named<QFrame>(this, "RzPanel2");
    displayPanel->setFrameShape(QFrame::StyledPanel);
    clockShownCombo = named<QComboBox>(displayPanel, "RzComboBox2");

    // The settings go dark while the clock is not shown; the list that switches it and the button
    // that sends the switch stay at hand.
    auto* settings = named<QWidget>(displayPanel, "clockSettings");
    m_settings = settings;
    formatLabel = named<QLabel>(settings, "RzLabel13");
    formatCombo = named<QComboBox>(settings, "RzComboBox1");
    entryEffectLabel = named<QLabel>(settings, "RzLabel36");
    entryEffectCombo = named<QComboBox>(settings, "mode2");
    exitEffectLabel = named<QLabel>(settings, "RzLabel16");
    exitEffectCombo = named<QComboBox>(settings, "lmode2");
    borderLabel = named<QLabel>(settings, "RzLabel18");
    borderCombo = named<QComboBox>(settings, "around");
    colourLabel = named<QLabel>(settings, "RzLabel25");
    colourCombo = named<QComboBox>(settings, "colorsel");
    speedLabel = named<QLabel>(settings, "RzLabel31");
    speedSpin = NumberField(settings, QStringLiteral("sp2"), 1, 9);
    holdLabel = named<QLabel>(settings, "RzLabel17");
    holdSpin = NumberField(settings, QStringLiteral("RzNumericEdit1"), 0, 9);
    repeatLabel = named<QLabel>(settings, "RzLabel9");
    repeatSpin = NumberField(settings, QStringLiteral("rp2"), 1, 9);
    narrowScreenNote = named<QLabel>(settings, "RzLabel4");
    narrowScreenNote->setTextFormat(Qt::PlainText);

    auto* grid = new QGridLayout(settings);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto pair = [grid](int row, int column, QLabel* label, QWidget* field) {
        grid->addWidget(label, row, column);
        grid->addWidget(field, row, column + 1);
    };
    pair(0, 0, formatLabel, formatCombo);
    pair(1, 0, entryEffectLabel, entryEffectCombo);
    pair(2, 0, exitEffectLabel, exitEffectCombo);
    pair(3, 0, borderLabel, borderCombo);
    pair(0, 2, colourLabel, colourCombo);
    pair(1, 2, speedLabel, speedSpin);
    pair(2, 2, holdLabel, holdSpin);
    pair(3, 2, repeatLabel, repeatSpin);
    grid->addWidget(narrowScreenNote, 4, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, 12);

    readDisplayButton = named<QPushButton>(displayPanel, "RzBitBtn8");
    readDisplayButton->hide();
    sendDisplayButton = named<QPushButton>(displayPanel, "RzBitBtn6");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(readDisplayButton);
    buttons->addWidget(sendDisplayButton);

    auto* shown = new QHBoxLayout;
    shown->addWidget(clockShownCombo);
    shown->addStretch();
    auto* column = new QVBoxLayout(displayPanel);
    column->addLayout(shown);
    column->addWidget(settings);
    column->addLayout(buttons);
}

void ClockDialog::applyTableTexts()
{
    // Shown until the main window applies a language (and wherever its table falls short): the
    // language table's texts in the dialog's language, placed as the main window places them.
    ApplyTableTexts(this, kClockTexts, m_store, m_language);
    // A list the table does not fill whole names its missing entries by their values, so that
    // both choices are still there.
    const auto complete = [](QComboBox* box, int firstRow) {
        for (int i = box->count(); i < kListEntries; ++i)
            if (const QString value = ItemValue(kClockTexts, firstRow + i); !value.isNull())
                box->addItem(value, value);
    };
    complete(formatCombo, kFirstFormatRow);
    complete(clockShownCombo, kFirstShownRow);
}

void ClockDialog::fillEffectLists()
{
    FillEffectList(entryEffectCombo, m_effects.entries, 0);
    FillEffectList(exitEffectCombo, m_effects.exits, 1);
    FillEffectList(borderCombo, m_effects.borders, 0);
}

void ClockDialog::fillColours()
{
    FillColourList(colourCombo, m_language);
}

void ClockDialog::restoreTableChoices()
{
    if (m_shownIndex < clockShownCombo->count())
        clockShownCombo->setCurrentIndex(m_shownIndex);
    if (m_formatIndex < formatCombo->count())
        formatCombo->setCurrentIndex(m_formatIndex);
    followShown();
}

void ClockDialog::followShown()
{
    m_settings->setEnabled(clockShownCombo->currentIndex() != 1);
}

void ClockDialog::setLanguage(int language)
{
    m_language = language;
    if (m_store) {
        // A catalogue that cannot be read now leaves the names as they were.
        const ClockEffectLists lists = ReadClockEffects(*m_store, language);
        if (lists.usable())
            m_effects = lists;
    }
    fillEffectLists();
    fillColours();
    restoreTableChoices();
    showReading();
}

cmd::ClockDisplayPayload ClockDialog::currentDisplay() const
{
    cmd::ClockDisplayPayload p;
    p.shown = clockShownCombo->currentIndex() != 1;
    p.format = formatCombo->currentIndex() == 0 ? '1' : '2';
    p.entry = codeOf(entryEffectCombo);
    p.exit = codeOf(exitEffectCombo);
    p.border = codeOf(borderCombo);
    p.colour = char('1' + std::clamp(colourCombo->currentIndex(), 0, 2));
    p.speed = speedSpin->value();
    p.stay = holdSpin->value();
    p.repeat = repeatSpin->value();
    return p;
}

void ClockDialog::showDisplay(const cmd::ClockDisplayPayload& p)
{
    m_shownIndex = p.shown ? 0 : 1;
    m_formatIndex = p.format == '1' ? 0 : 1;
    restoreTableChoices();
    chooseCode(entryEffectCombo, p.entry);
    chooseCode(exitEffectCombo, p.exit);
    chooseCode(borderCombo, p.border);
    colourCombo->setCurrentIndex(std::clamp(p.colour - '1', 0, 2));
    speedSpin->setValue(p.speed);
    holdSpin->setValue(p.stay);
    repeatSpin->setValue(p.repeat);
}

void ClockDialog::showReading()
{
    if (!m_reading) {
        cardClockLabel->clear();
        clockDrift->clear();
        return;
    }
    // The labels the main window keeps for the reading, in the dialog's language.
    const QStringList texts = m_store ? m_store->texts(MainTextWindow(), m_language) : QStringList();
    cardClockLabel->setText(
        ClockText(*m_reading, m_language, texts.value(kClockLabelRow - 1), texts.value(kWeekdayLabelRow - 1)));
    if (!m_drift) {
        clockDrift->clear();
        return;
    }
    clockDrift->setText(ClockDriftText(*m_drift, m_language));
    clockDrift->setStyleSheet(std::llabs(*m_drift) >= kNoticeableDrift ? QStringLiteral("color: red;")
                                                                       : QStringLiteral("color: blue;"));
}

void ClockDialog::sendTimeClicked()
{
    emit replyPaneCleared();
    // The computer's time is read once: every field of the payload comes from the same moment.
    m_commands.start(m_commands.run(sendTimeButton, cmd::SetClock(m_clock()), 'H'));
}

void ClockDialog::readTimeClicked()
{
    emit replyPaneCleared();
    // Shown with the computer's time when the reply came: the job ends with the reply.
    m_commands.send<ClockRead>(readTimeButton, new ClockRead(m_link, m_commands.replyLimitMs(), this),
                               [this](ClockRead& read) {
                                   if (!read.result()) {
                                       Messages::information(this, UiText("admin.readBackRefused", m_language));
                                       return;
                                   }
                                   m_reading = *read.result();
                                   m_drift = ClockDriftSeconds(*read.result(), m_clock());
                                   showReading();
                               });
}

void ClockDialog::sendDisplayClicked()
{
    emit replyPaneCleared();
    m_commands.start(m_commands.run(sendDisplayButton, cmd::ClockDisplay(currentDisplay()), 'I'));
}

void ClockDialog::readDisplayClicked()
{
    m_commands.send<ClockDisplayRead>(
        readDisplayButton, new ClockDisplayRead(m_link, m_commands.replyLimitMs(), this), [this](ClockDisplayRead& read) {
            const std::optional<cmd::ClockDisplayPayload> shown =
                read.result() ? ClockDisplayOfReply(*read.result(), m_effects, currentDisplay().format) : std::nullopt;
            if (!shown) {
                Messages::information(this, UiText("admin.readBackRefused", m_language));
                return;
            }
            showDisplay(*shown);
        });
}

} // namespace qv
