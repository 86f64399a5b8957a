#pragma once

#include <QChar>
#include <QFlags>
#include <QHash>
#include <QObject>

class QAction;

namespace qv {

class MainWindow;

// Keeps the main window's commands telling the operator what they need. A command's tooltip
// names its shortcut and, while the command is unavailable, why; a command that acts on the
// selected card is available only while one is selected; menu texts keep their mnemonics whatever
// language sets them. Owners go on switching their commands on and off with setEnabled: the
// guide takes that as "works" or "does not work yet" and adds its own conditions on top.
class CommandGuide : public QObject
{
    Q_OBJECT
public:
    enum Need {
        NoNeed = 0,
        SelectedCard = 1, // nothing to act on without a card in the tree
        AccessCode = 2,   // asks for the access code first
    };
    Q_DECLARE_FLAGS(Needs, Need)
    // Why a command's owner keeps it off.
    enum class Absence {
        NotYet,          // its window is not part of this version
        VirtualPortOnly, // offered while the virtual card is the open port
    };

    explicit CommandGuide(MainWindow& main);

    void guide(QAction* command, Needs needs = NoNeed, Absence absence = Absence::NotYet);
    void keepMnemonic(QAction* command, QChar key);
    // Every command again: the language or the selection changed.
    void refreshAll();

    // The reasons a command's tooltip gives, one per line, in `language`; empty when none applies.
    QStringList reasons(QAction* command, int language) const;

private:
    struct Entry
    {
        Needs needs;
        Absence absence = Absence::NotYet;
        bool working = false; // as its owner last set it
        QChar mnemonic;
    };
    void refresh(QAction* command);
    static bool isWorking(QAction* command, const Entry& e);
    bool hasCard() const;

    MainWindow& m_main;
    QHash<QAction*, Entry> m_entries;
    bool m_applying = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CommandGuide::Needs)

} // namespace qv
