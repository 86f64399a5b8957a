#include "commandguide.h"

#include "mainform.h"
#include "mnemonics.h"
#include "store/uitext.h"

#include <QAction>
#include <QScopedValueRollback>
#include <QToolBar>
#include <QTreeWidget>

namespace qv {

CommandGuide::CommandGuide(MainWindow& main) : QObject(&main), m_main(main)
{
    connect(main.cardTree, &QTreeWidget::itemSelectionChanged, this, &CommandGuide::refreshAll);
    connect(main.cardTree, &QTreeWidget::currentItemChanged, this, &CommandGuide::refreshAll);
    connect(&main, &MainWindow::languageChanged, this, &CommandGuide::refreshAll);
}

void CommandGuide::guide(QAction* command, Needs needs, Absence absence)
{
    const bool known = m_entries.contains(command);
    Entry& e = m_entries[command];
    e.needs = needs;
    e.absence = absence;
    if (!known) {
        e.working = command->isEnabled();
        connect(command, &QAction::enabledChanged, this, [this, command](bool on) {
            if (m_applying)
                return;
            m_entries[command].working = on;
            refresh(command);
        });
        // A new text (the language) or shortcut: the mnemonic and the tooltip follow.
        connect(command, &QAction::changed, this, [this, command] {
            if (!m_applying)
                refresh(command);
        });
    }
    refresh(command);
}

void CommandGuide::keepMnemonic(QAction* command, QChar key)
{
    if (!m_entries.contains(command))
        guide(command);
    m_entries[command].mnemonic = key;
    refresh(command);
}

void CommandGuide::refreshAll()
{
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        refresh(it.key());
}

bool CommandGuide::hasCard() const
{
    return m_main.cardTree && m_main.selectedCardNode();
}

QStringList CommandGuide::reasons(QAction* command, int language) const
{
    const auto found = m_entries.constFind(command);
    if (found == m_entries.cend())
        return {};
    const Entry& e = *found;
    QStringList out;
    if (!isWorking(command, e)) {
        if (e.absence == Absence::VirtualPortOnly)
            out << UiText("guide.virtualPortOnly", language);
        else
            out << UiText("guide.notYet", language);
    } else if (e.needs.testFlag(SelectedCard) && !hasCard()) {
        out << UiText("guide.needsCard", language);
    }
    if (e.needs.testFlag(AccessCode))
        out << UiText("guide.needsAccessCode", language);
    return out;
}

bool CommandGuide::isWorking(QAction* command, const Entry& e)
{
    // Only the commands the guide switches itself need their owner's word remembered; for the others
    // the action's state is the owner's (a hidden action is disabled by Qt as well, so its state is
    // never taken over for good).
    return e.needs.testFlag(SelectedCard) ? e.working : command->isEnabled();
}

void CommandGuide::refresh(QAction* command)
{
    const Entry e = m_entries.value(command);
    const QScopedValueRollback<bool> applying(m_applying, true);
    if (e.needs.testFlag(SelectedCard))
        command->setEnabled(e.working && hasCard());
    if (!e.mnemonic.isNull())
        command->setText(WithMnemonic(command->text(), e.mnemonic));

    // A toolbar button says what it does and its shortcut; a menu item shows both itself, so its
    // tooltip holds only the reasons.
    const QStringList why = reasons(command, m_main.language());
    QString tip;
    if (m_main.mainToolBar && m_main.mainToolBar->actions().contains(command)) {
        tip = WithoutMnemonic(command->text());
        if (!command->shortcut().isEmpty())
            tip += QStringLiteral(" (") + command->shortcut().toString(QKeySequence::NativeText) + u')';
    }
    for (const QString& line : why)
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + line;
    command->setToolTip(tip);
}

} // namespace qv
