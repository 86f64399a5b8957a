/*
 * Builds the power-schedule dialog from named controls, lays out its two time groups, and wires
 * the mode and group toggles so the editors are enabled only where they apply. openFor records the
 * card and its name, refreshes the caption, loads the card's stored row and opens the dialog.
 * showSchedule and currentSchedule move a cmd::PowerPayload into and out of the controls. The
 * store gets the shown schedule back in done, however the dialog closes. sendClicked validates the
 * schedule first and only then hands a command to m_commands.
 */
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
// The window name here must match the object name the constructor sets. Entries 111 and 112 each
// appear twice, so both groups' on and off labels share one text.
const WindowTexts kPowerTexts{"Tautodownf", kPowerEntries};

PowerScheduleDialog::PowerScheduleDialog(ProjectStore* store, Link* link, int language, QWidget* parent)
    : QDialog(parent), m_store(store), m_link(link), m_language(language)
{
    setObjectName(QStringLiteral("Tautodownf"));
    noAutoPowerOffRadio = named<QRadioButton>(this, "RzRadioButton1");
    autoPowerOffRadio = named<QRadioButton>(this, "RzRadioButton2");

    groupsPanel = named<QFrame>(this, "RzPanel4");
    groupsPanel->setFrameShape(QFrame::StyledPanel);
    group1Check = named<QCheckBox>(groupsPanel, "RzCheckBox6");
    group1OnLabel = named<QLabel>(groupsPanel, "RzLabel35");
    group1OnEdit = TimeOfDay(groupsPanel, QStringLiteral("RzDateTimePicker5"));
    group1OffLabel = named<QLabel>(groupsPanel, "RzLabel38");
    group1OffEdit = TimeOfDay(groupsPanel, QStringLiteral("RzDateTimePicker6"));
    group2Check = named<QCheckBox>(groupsPanel, "RzCheckBox5");
    group2OnLabel = named<QLabel>(groupsPanel, "RzLabel37");
    group2OnEdit = TimeOfDay(groupsPanel, QStringLiteral("RzDateTimePicker7"));
    group2OffLabel = named<QLabel>(groupsPanel, "RzLabel39");
    group2OffEdit = TimeOfDay(groupsPanel, QStringLiteral("RzDateTimePicker8"));
    auto* groups = new QGridLayout(groupsPanel);
    // Each group fills one grid row: its check box in column 0, the on label and editor in columns
    // 1–2, and the off label and editor in columns 3–4.
    const auto group = [groups](int row, QCheckBox* box, QLabel* onLabel, QTimeEdit* on, QLabel* offLabel,
                                QTimeEdit* off) {
        groups->addWidget(box, row, 0);
        groups->addWidget(onLabel, row, 1);
        groups->addWidget(on, row, 2);
        groups->addWidget(offLabel, row, 3);
        groups->addWidget(off, row, 4);
    };
    group(0, group1Check, group1OnLabel, group1OnEdit, group1OffLabel, group1OffEdit);
    group(1, group2Check, group2OnLabel, group2OnEdit, group2OffLabel, group2OffEdit);
    // Only the two editor columns stretch, so extra width goes to the time pickers and not to the
    // labels.
    groups->setColumnStretch(2, 1);
    groups->setColumnStretch(4, 1);

    checkIntervalNote = named<QLabel>(this, "RzLabel40");
    checkIntervalNote->setTextFormat(Qt::PlainText);
    sendButton = named<QPushButton>(this, "RzBitBtn13");
    // Return finishes a typed time; it must never send the schedule.
    sendButton->setAutoDefault(false);

    auto* modes = new QHBoxLayout;
    modes->addWidget(noAutoPowerOffRadio);
    modes->addWidget(autoPowerOffRadio);
    modes->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sendButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(modes);
    layout->addWidget(groupsPanel);
    layout->addWidget(checkIntervalNote);
    layout->addLayout(buttons);

    // In the original design the two group boxes stay ticked and disabled; here the operator
    // takes a group out of use (or back) with its box.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(noAutoPowerOffRadio),
                               static_cast<QAbstractButton*>(autoPowerOffRadio), static_cast<QAbstractButton*>(group1Check),
                               static_cast<QAbstractButton*>(group2Check)})
        connect(b, &QAbstractButton::toggled, this, &PowerScheduleDialog::updateEnabling);

    connect(sendButton, &QPushButton::clicked, this, &PowerScheduleDialog::sendClicked);

    // The controls show the default schedule until a card is loaded. Because showSchedule ends
    // with updateEnabling, enabling is right even when setChecked changes nothing and so emits no
    // toggled signal.
    showSchedule(DefaultPowerSchedule());
    ApplyTableTexts(this, kPowerTexts, m_store, language);
    // No card name is set yet, so this call only records the language and leaves the language
    // table's caption in place.
    setLanguage(language);
}

PowerScheduleDialog::~PowerScheduleDialog() = default;

void PowerScheduleDialog::setLanguage(int language)
{
    m_language = language;
    // The caption names the card; before any card it is the language table's.
    if (!m_cardName.isNull())
        setWindowTitle(UiText("power.caption", language).arg(m_cardName));
}

void PowerScheduleDialog::updateEnabling()
{
    // Disabling the panel also disables its children. The per-group states below are still set, so
    // switching back to automatic restores each group as its box says.
    groupsPanel->setEnabled(autoPowerOffRadio->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(group1OnLabel), static_cast<QWidget*>(group1OnEdit),
                       static_cast<QWidget*>(group1OffLabel), static_cast<QWidget*>(group1OffEdit)})
        w->setEnabled(group1Check->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(group2OnLabel), static_cast<QWidget*>(group2OnEdit),
                       static_cast<QWidget*>(group2OffLabel), static_cast<QWidget*>(group2OffEdit)})
        w->setEnabled(group2Check->isChecked());
}

void PowerScheduleDialog::openFor(int cardId, const QString& cardName)
{
    currentCardId = cardId;
    m_cardName = cardName;
    // Run again so the caption picks up the new card name in the current language.
    setLanguage(m_language);
    // The result is not checked. If the card is missing from the store, the controls keep whatever
    // schedule they showed last.
    load();
    open();
}

bool PowerScheduleDialog::load()
{
    // A null store is treated like a card that is not found.
    const std::optional<CardRow> row = m_store ? m_store->cardById(currentCardId) : std::nullopt;
    if (!row)
        return false;
    showSchedule(PowerScheduleOf(*row));
    return true;
}

void PowerScheduleDialog::showSchedule(const cmd::PowerPayload& s)
{
    (s.automatic ? autoPowerOffRadio : noAutoPowerOffRadio)->setChecked(true);
    group1Check->setChecked(s.first.used);
    group1OnEdit->setTime(s.first.on);
    group1OffEdit->setTime(s.first.off);
    group2Check->setChecked(s.second.used);
    group2OnEdit->setTime(s.second.on);
    group2OffEdit->setTime(s.second.off);
    updateEnabling();
}

cmd::PowerPayload PowerScheduleDialog::currentSchedule() const
{
    // The pickers show hours and minutes; that is what counts.
    const auto minute = [](const QTimeEdit* t) { return QTime(t->time().hour(), t->time().minute()); };
    cmd::PowerPayload s;
    s.automatic = autoPowerOffRadio->isChecked();
    s.first = {group1Check->isChecked(), minute(group1OnEdit), minute(group1OffEdit)};
    s.second = {group2Check->isChecked(), minute(group2OnEdit), minute(group2OffEdit)};
    return s;
}

void PowerScheduleDialog::done(int result)
{
    // Whatever way the dialog closes, what it shows is the card's schedule now, sent or not. The
    // store's answer changes nothing here: the dialog is closing either way.
    if (currentCardId >= 0 && m_store)
        (void)m_store->updatePowerSchedule(currentCardId, StoredPowerSchedule(currentSchedule()));
    QDialog::done(result);
}

void PowerScheduleDialog::sendClicked()
{
    // Checked before the button turns blue: a schedule that never left must not look like a card
    // that did not answer.
    cmd::PowerRefusal refusal = cmd::PowerRefusal::None;
    // A null result means the schedule cannot be sent; `refusal` then says why, and no job is
    // created.
    const std::optional<Command> command = cmd::PowerSchedule(currentSchedule(), &refusal);
    if (!command) {
        Messages::information(this, PowerRefusalText(refusal, m_language));
        return;
    }
    CommandJob* job = m_commands.run(sendButton, *command, 'O');
    // The pane is cleared after the job exists but before it starts, so it is empty when the
    // card's reply to this 'O' arrives.
    emit replyPaneCleared();
    m_commands.start(job);
}

} // namespace qv
