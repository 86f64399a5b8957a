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

TTimeF::TTimeF(ProjectStore* store, Link* link, int language, QWidget* parent)
    : QDialog(parent), m_store(store), m_link(link), m_language(language),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("TTimeF"));
    buildCalibration();
    buildDisplayPanel();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RzGroupBox6);
    layout->addWidget(RzPanel2);
    layout->addStretch();

    // Return finishes a typed number; it must never press a button that talks to the card.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    ReplyDispatcher* dispatcher = m_link->dispatcher();
    SendButton::bind(RzBitBtn3, dispatcher, 'H');
    SendButton::bind(RzBitBtn2, dispatcher, 'h');
    SendButton::bind(RzBitBtn6, dispatcher, 'I');
    SendButton::bind(RzBitBtn8, dispatcher, 'i');
    connect(RzBitBtn3, &QPushButton::clicked, this, &TTimeF::RzBitBtn3Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TTimeF::RzBitBtn2Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TTimeF::RzBitBtn6Click);
    connect(RzBitBtn8, &QPushButton::clicked, this, &TTimeF::RzBitBtn8Click);

    // The language table empties these two lists and selects its defaults whenever it is applied:
    // only a choice the operator makes is remembered, and put back once the table is through.
    connect(RzComboBox2, &QComboBox::activated, this, [this](int index) { m_shownIndex = index; });
    connect(RzComboBox1, &QComboBox::activated, this, [this](int index) { m_formatIndex = index; });
    connect(RzComboBox2, &QComboBox::currentIndexChanged, this, &TTimeF::followShown);

    if (m_store)
        m_effects = ReadClockEffects(*m_store, language);
    m_catalogueRead = m_effects.usable();
    // Without the catalogue's codes the panel has nothing to send.
    RzBitBtn6->setEnabled(m_catalogueRead);
    RzBitBtn8->setEnabled(m_catalogueRead);

    applyTableTexts();
    fillEffectLists();
    fillColours();
    showDisplay(DefaultClockDisplay(m_effects));
    setLanguage(language);
}

TTimeF::~TTimeF() = default;

void TTimeF::buildCalibration()
{
    RzGroupBox6 = named<QGroupBox>(this, "RzGroupBox6");
    RzLabel3 = named<QLabel>(RzGroupBox6, "RzLabel3");
    RzLabel3->setTextFormat(Qt::PlainText);
    RzLabel3->setStyleSheet(QStringLiteral("color: blue;"));
    clockDrift = named<QLabel>(RzGroupBox6, "clockDrift");
    clockDrift->setTextFormat(Qt::PlainText);
    RzBitBtn3 = named<QPushButton>(RzGroupBox6, "RzBitBtn3");
    RzBitBtn2 = named<QPushButton>(RzGroupBox6, "RzBitBtn2");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RzBitBtn3);
    buttons->addWidget(RzBitBtn2);
    buttons->addStretch();
    auto* column = new QVBoxLayout(RzGroupBox6);
    column->addWidget(RzLabel3);
    column->addWidget(clockDrift);
    column->addLayout(buttons);
}

void TTimeF::buildDisplayPanel()
{
    RzPanel2 = named<QFrame>(this, "RzPanel2");
    RzPanel2->setFrameShape(QFrame::StyledPanel);
    RzComboBox2 = named<QComboBox>(RzPanel2, "RzComboBox2");

    // The settings go dark while the clock is not shown; the list that switches it and the button
    // that sends the switch stay at hand.
    auto* settings = named<QWidget>(RzPanel2, "clockSettings");
    m_settings = settings;
    RzLabel13 = named<QLabel>(settings, "RzLabel13");
    RzComboBox1 = named<QComboBox>(settings, "RzComboBox1");
    RzLabel36 = named<QLabel>(settings, "RzLabel36");
    mode2 = named<QComboBox>(settings, "mode2");
    RzLabel16 = named<QLabel>(settings, "RzLabel16");
    lmode2 = named<QComboBox>(settings, "lmode2");
    RzLabel18 = named<QLabel>(settings, "RzLabel18");
    around = named<QComboBox>(settings, "around");
    RzLabel25 = named<QLabel>(settings, "RzLabel25");
    colorsel = named<QComboBox>(settings, "colorsel");
    RzLabel31 = named<QLabel>(settings, "RzLabel31");
    sp2 = NumberField(settings, QStringLiteral("sp2"), 1, 9);
    RzLabel17 = named<QLabel>(settings, "RzLabel17");
    RzNumericEdit1 = NumberField(settings, QStringLiteral("RzNumericEdit1"), 0, 9);
    RzLabel9 = named<QLabel>(settings, "RzLabel9");
    rp2 = NumberField(settings, QStringLiteral("rp2"), 1, 9);
    RzLabel4 = named<QLabel>(settings, "RzLabel4");
    RzLabel4->setTextFormat(Qt::PlainText);

    auto* grid = new QGridLayout(settings);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto pair = [grid](int row, int column, QLabel* label, QWidget* field) {
        grid->addWidget(label, row, column);
        grid->addWidget(field, row, column + 1);
    };
    pair(0, 0, RzLabel13, RzComboBox1);
    pair(1, 0, RzLabel36, mode2);
    pair(2, 0, RzLabel16, lmode2);
    pair(3, 0, RzLabel18, around);
    pair(0, 2, RzLabel25, colorsel);
    pair(1, 2, RzLabel31, sp2);
    pair(2, 2, RzLabel17, RzNumericEdit1);
    pair(3, 2, RzLabel9, rp2);
    grid->addWidget(RzLabel4, 4, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, 12);

    RzBitBtn8 = named<QPushButton>(RzPanel2, "RzBitBtn8");
    RzBitBtn8->hide();
    RzBitBtn6 = named<QPushButton>(RzPanel2, "RzBitBtn6");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn8);
    buttons->addWidget(RzBitBtn6);

    auto* shown = new QHBoxLayout;
    shown->addWidget(RzComboBox2);
    shown->addStretch();
    auto* column = new QVBoxLayout(RzPanel2);
    column->addLayout(shown);
    column->addWidget(settings);
    column->addLayout(buttons);
}

void TTimeF::applyTableTexts()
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
    complete(RzComboBox1, kFirstFormatRow);
    complete(RzComboBox2, kFirstShownRow);
}

void TTimeF::fillEffectLists()
{
    FillEffectList(mode2, m_effects.entries, 0);
    FillEffectList(lmode2, m_effects.exits, 1);
    FillEffectList(around, m_effects.borders, 0);
}

void TTimeF::fillColours()
{
    FillColourList(colorsel, m_language);
}

void TTimeF::restoreTableChoices()
{
    if (m_shownIndex < RzComboBox2->count())
        RzComboBox2->setCurrentIndex(m_shownIndex);
    if (m_formatIndex < RzComboBox1->count())
        RzComboBox1->setCurrentIndex(m_formatIndex);
    followShown();
}

void TTimeF::followShown()
{
    m_settings->setEnabled(RzComboBox2->currentIndex() != 1);
}

void TTimeF::setLanguage(int language)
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

cmd::ClockDisplayPayload TTimeF::currentDisplay() const
{
    cmd::ClockDisplayPayload p;
    p.shown = RzComboBox2->currentIndex() != 1;
    p.format = RzComboBox1->currentIndex() == 0 ? '1' : '2';
    p.entry = codeOf(mode2);
    p.exit = codeOf(lmode2);
    p.border = codeOf(around);
    p.colour = char('1' + std::clamp(colorsel->currentIndex(), 0, 2));
    p.speed = sp2->value();
    p.stay = RzNumericEdit1->value();
    p.repeat = rp2->value();
    return p;
}

void TTimeF::showDisplay(const cmd::ClockDisplayPayload& p)
{
    m_shownIndex = p.shown ? 0 : 1;
    m_formatIndex = p.format == '1' ? 0 : 1;
    restoreTableChoices();
    chooseCode(mode2, p.entry);
    chooseCode(lmode2, p.exit);
    chooseCode(around, p.border);
    colorsel->setCurrentIndex(std::clamp(p.colour - '1', 0, 2));
    sp2->setValue(p.speed);
    RzNumericEdit1->setValue(p.stay);
    rp2->setValue(p.repeat);
}

void TTimeF::showReading()
{
    if (!m_reading) {
        RzLabel3->clear();
        clockDrift->clear();
        return;
    }
    // The labels the main window keeps for the reading, in the dialog's language.
    const QStringList texts = m_store ? m_store->texts(MainTextWindow(), m_language) : QStringList();
    RzLabel3->setText(
        ClockText(*m_reading, m_language, texts.value(kClockLabelRow - 1), texts.value(kWeekdayLabelRow - 1)));
    if (!m_drift) {
        clockDrift->clear();
        return;
    }
    clockDrift->setText(ClockDriftText(*m_drift, m_language));
    clockDrift->setStyleSheet(std::llabs(*m_drift) >= kNoticeableDrift ? QStringLiteral("color: red;")
                                                                       : QStringLiteral("color: blue;"));
}

void TTimeF::RzBitBtn3Click()
{
    emit replyPaneCleared();
    // The computer's time is read once: every field of the payload comes from the same moment.
    m_commands.start(m_commands.run(RzBitBtn3, cmd::SetClock(m_clock()), 'H'));
}

void TTimeF::RzBitBtn2Click()
{
    emit replyPaneCleared();
    // Only the reply to this read is shown, with the computer's time when it came.
    struct Read
    {
        ClockReading card;
        QDateTime computer;
    };
    m_commands.start(m_commands.read(
        RzBitBtn2, cmd::ReadClock(), 'h', &AdminReplies::clockRead,
        [this](const ClockReading& r) { return Read{r, m_clock()}; },
        [this](const std::optional<Read>& read) {
            if (!read) {
                Messages::information(this, UiText("admin.readBackRefused", m_language));
                return;
            }
            m_reading = read->card;
            m_drift = ClockDriftSeconds(read->card, read->computer);
            showReading();
        }));
}

void TTimeF::RzBitBtn6Click()
{
    emit replyPaneCleared();
    m_commands.start(m_commands.run(RzBitBtn6, cmd::ClockDisplay(currentDisplay()), 'I'));
}

void TTimeF::RzBitBtn8Click()
{
    m_commands.start(m_commands.read(
        RzBitBtn8, cmd::ReadClockDisplay(), 'i', &AdminReplies::clockDisplayRead,
        [this](const std::optional<ClockDisplayReply>& read) {
            const std::optional<cmd::ClockDisplayPayload> shown =
                read ? ClockDisplayOfReply(*read, m_effects, currentDisplay().format) : std::nullopt;
            if (!shown) {
                Messages::information(this, UiText("admin.readBackRefused", m_language));
                return;
            }
            showDisplay(*shown);
        }));
}

} // namespace qv
