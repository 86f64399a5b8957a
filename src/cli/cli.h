#pragma once

#include "args.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>

namespace qv {
class ProjectStore;
struct FileProblem;
}

namespace qv::cli {

enum Exit { ExitOk = 0, ExitCardFailed = 1, ExitUsage = 2, ExitRefused = 3, ExitStore = 4 };

// Options that stand before the command.
struct GlobalOptions
{
    QString store;
    QString port;
    int rate = 0;
    int language = 0; // 0: the store's setting
};

class Context
{
public:
    Context(GlobalOptions global, QTextStream& out, QTextStream& err);
    ~Context();

    GlobalOptions global;
    Args args;
    QTextStream& out;
    QTextStream& err;

    // The store, opened on first use; null after a message on stderr (exit 4).
    ProjectStore* store();
    // The store for a command that changes the project, before it changes or sends anything:
    // checked in full first, so no card is sent a damaged store's data; null after the message
    // when it cannot be opened, is read-only or is damaged (exit 4 each time).
    ProjectStore* writableStore();
    // The store when it exists and can be opened now, without a word when it cannot: for what a
    // command without any need of the store still keeps there.
    ProjectStore* storeIfPresent();
    // Whether the store has shown damage. From then on the command's outcome is the store's
    // message and exit 4: fail() says so instead of its own message, row() prints nothing more.
    bool storeDamaged() const;
    // Says the store's damage on stderr (once) and returns exit 4.
    int failDamaged();
    // Language of the system's messages.
    int language();

    // Writes a message line to stderr and returns `code`.
    int fail(int code, const QString& message);
    // A file that could not be read or written: its message, and exit status 4.
    int fail(const FileProblem& problem);
    // Prints fields separated by one TAB.
    void row(const QStringList& fields);

private:
    std::unique_ptr<ProjectStore> m_store;
    bool m_languageLooked = false;
    bool m_damageSaid = false;
    int m_peekedLanguage = 0;
};

struct Command
{
    QString name;  // "card add"
    QString usage; // arguments after the name
    QString summary;
    QSet<QString> valueOptions;
    QSet<QString> flags;
    std::function<int(Context&)> run;
};

// Every command of the tool, in help order (by `order`, then as registered).
const QList<Command>& Commands();

// Command files register their commands at start-up:
//   static const bool registered = RegisterCommands(20, [](QList<Command>& c) { c.append(...); });
// `order` groups them in the help text: 10 project, 20 encoding, 30 card.
bool RegisterCommands(int order, void (*add)(QList<Command>&));

// Runs one command line (without the program name). Returns the exit status.
int Run(const QStringList& arguments, QTextStream& out, QTextStream& err);

// Whether what `arguments` ask for lays out or draws with fonts, and so needs a GUI application
// object. The rest (help, version,
// the project's rows, frames, the card's settings) starts without one: no platform plugin, no
// font configuration.
bool NeedsGuiApplication(const QStringList& arguments);

} // namespace qv::cli
