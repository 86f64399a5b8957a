#include "powerdialog.h"

#include "admin/powerschedule.h"
#include "admin/ui/settingwidgets.h"
#include "admin/ui/tabletexts.h"
#include "link/link.h"
#include "link/ui/sendbutton.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/named.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace qv {

// The rows of the language table this window shows, tied to its controls by object name.
constexpr TextEntry kPowerEntries[] = {
    texts::control(36, "RzBitBtn13"),      texts::title(106),
    texts::control(107, "RzRadioButton1"), texts::control(108, "RzRadioButton2"),
    texts::control(109, "RzCheckBox6"),    texts::control(110, "RzCheckBox5"),
    texts::control(111, "RzLabel35"),      texts::control(111, "RzLabel37"),
    texts::control(112, "RzLabel38"),      texts::control(112, "RzLabel39"),
    texts::control(113, "RzLabel40"),
};
const WindowTexts kPowerTexts{"Tautodownf", kPowerEntries};

Tautodownf::Tautodownf(ProjectStore* store, Link* link, int language, QWidget* parent)
    : QDialog(parent), m_store(store), m_link(link), m_language(language)
{
    setObjectName(QStringLiteral("Tautodownf"));
    RzRadioButton1 = named<QRadioButton>(this, "RzRadioButton1");
    RzRadioButton2 = named<QRadioButton>(this, "RzRadioButton2");

    RzPanel4 = named<QFrame>(this, "RzPanel4");
    RzPanel4->setFrameShape(QFrame::StyledPanel);
    RzCheckBox6 = named<QCheckBox>(RzPanel4, "RzCheckBox6");
    RzLabel35 = named<QLabel>(RzPanel4, "RzLabel35");
    RzDateTimePicker5 = TimeOfDay(RzPanel4, QStringLiteral("RzDateTimePicker5"));
    RzLabel38 = named<QLabel>(RzPanel4, "RzLabel38");
    RzDateTimePicker6 = TimeOfDay(RzPanel4, QStringLiteral("RzDateTimePicker6"));
    RzCheckBox5 = named<QCheckBox>(RzPanel4, "RzCheckBox5");
    RzLabel37 = named<QLabel>(RzPanel4, "RzLabel37");
    RzDateTimePicker7 = TimeOfDay(RzPanel4, QStringLiteral("RzDateTimePicker7"));
    RzLabel39 = named<QLabel>(RzPanel4, "RzLabel39");
    RzDateTimePicker8 = TimeOfDay(RzPanel4, QStringLiteral("RzDateTimePicker8"));
    auto* groups = new QGridLayout(RzPanel4);
    const auto group = [groups](int row, QCheckBox* box, QLabel* onLabel, QTimeEdit* on, QLabel* offLabel,
                                QTimeEdit* off) {
        groups->addWidget(box, row, 0);
        groups->addWidget(onLabel, row, 1);
        groups->addWidget(on, row, 2);
        groups->addWidget(offLabel, row, 3);
        groups->addWidget(off, row, 4);
    };
    group(0, RzCheckBox6, RzLabel35, RzDateTimePicker5, RzLabel38, RzDateTimePicker6);
    group(1, RzCheckBox5, RzLabel37, RzDateTimePicker7, RzLabel39, RzDateTimePicker8);
    groups->setColumnStretch(2, 1);
    groups->setColumnStretch(4, 1);

    RzLabel40 = named<QLabel>(this, "RzLabel40");
    RzLabel40->setTextFormat(Qt::PlainText);
    RzBitBtn13 = named<QPushButton>(this, "RzBitBtn13");
    // Return finishes a typed time; it must never send the schedule.
    RzBitBtn13->setAutoDefault(false);

    auto* modes = new QHBoxLayout;
    modes->addWidget(RzRadioButton1);
    modes->addWidget(RzRadioButton2);
    modes->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn13);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(modes);
    layout->addWidget(RzPanel4);
    layout->addWidget(RzLabel40);
    layout->addLayout(buttons);

    // In the original design the two group boxes stay ticked and disabled; here the operator
    // takes a group out of use (or back) with its box.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(RzRadioButton1),
                               static_cast<QAbstractButton*>(RzRadioButton2), static_cast<QAbstractButton*>(RzCheckBox6),
                               static_cast<QAbstractButton*>(RzCheckBox5)})
        connect(b, &QAbstractButton::toggled, this, &Tautodownf::updateEnabling);

    SendButton::bind(RzBitBtn13, m_link->dispatcher(), 'O');
    connect(RzBitBtn13, &QPushButton::clicked, this, &Tautodownf::RzBitBtn13Click);

    showSchedule(DefaultPowerSchedule());
    ApplyTableTexts(this, kPowerTexts, m_store, language);
    setLanguage(language);
}

Tautodownf::~Tautodownf() = default;

void Tautodownf::setLanguage(int language)
{
    m_language = language;
    // The caption names the card; before any card it is the language table's.
    if (!m_cardName.isNull())
        setWindowTitle(UiText("power.caption", language).arg(m_cardName));
}

void Tautodownf::updateEnabling()
{
    RzPanel4->setEnabled(RzRadioButton2->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(RzLabel35), static_cast<QWidget*>(RzDateTimePicker5),
                       static_cast<QWidget*>(RzLabel38), static_cast<QWidget*>(RzDateTimePicker6)})
        w->setEnabled(RzCheckBox6->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(RzLabel37), static_cast<QWidget*>(RzDateTimePicker7),
                       static_cast<QWidget*>(RzLabel39), static_cast<QWidget*>(RzDateTimePicker8)})
        w->setEnabled(RzCheckBox5->isChecked());
}

void Tautodownf::openFor(int cardId, const QString& cardName)
{
    Tag = cardId;
    m_cardName = cardName;
    setLanguage(m_language);
    load();
    open();
}

bool Tautodownf::load()
{
    const std::optional<CardRow> row = m_store ? m_store->cardById(Tag) : std::nullopt;
    if (!row)
        return false;
    showSchedule(PowerScheduleOf(*row));
    return true;
}

void Tautodownf::showSchedule(const cmd::PowerPayload& s)
{
    (s.automatic ? RzRadioButton2 : RzRadioButton1)->setChecked(true);
    RzCheckBox6->setChecked(s.first.used);
    RzDateTimePicker5->setTime(s.first.on);
    RzDateTimePicker6->setTime(s.first.off);
    RzCheckBox5->setChecked(s.second.used);
    RzDateTimePicker7->setTime(s.second.on);
    RzDateTimePicker8->setTime(s.second.off);
    updateEnabling();
}

cmd::PowerPayload Tautodownf::currentSchedule() const
{
    // The pickers show hours and minutes; that is what counts.
    const auto minute = [](const QTimeEdit* t) { return QTime(t->time().hour(), t->time().minute()); };
    cmd::PowerPayload s;
    s.automatic = RzRadioButton2->isChecked();
    s.first = {RzCheckBox6->isChecked(), minute(RzDateTimePicker5), minute(RzDateTimePicker6)};
    s.second = {RzCheckBox5->isChecked(), minute(RzDateTimePicker7), minute(RzDateTimePicker8)};
    return s;
}

void Tautodownf::done(int result)
{
    // Whatever way the dialog closes, what it shows is the card's schedule now, sent or not. The
    // store's answer changes nothing here: the dialog is closing either way.
    if (Tag >= 0 && m_store)
        (void)m_store->updatePowerSchedule(Tag, StoredPowerSchedule(currentSchedule()));
    QDialog::done(result);
}

void Tautodownf::RzBitBtn13Click()
{
    // Checked before the button turns blue: a schedule that never left must not look like a card
    // that did not answer.
    cmd::PowerRefusal refusal = cmd::PowerRefusal::None;
    const std::optional<Command> command = cmd::PowerSchedule(currentSchedule(), &refusal);
    if (!command) {
        Messages::information(this, PowerRefusalText(refusal, m_language));
        return;
    }
    CommandJob* job = m_commands.run(RzBitBtn13, *command, 'O');
    emit replyPaneCleared();
    m_commands.start(job);
}

} // namespace qv
