/*
 * Parses the tool's command line and runs one command through a shared Context. Run reads the
 * global options that stand before the first word without "--", matches the longest registered
 * command name, and parses the rest with that command's options before calling it. Context opens
 * the project store on first use, settles the message language, and turns store damage seen at any
 * point into exit 4. Commands come from a static registry that command files fill at start-up and
 * that Commands() sorts once by order. NeedsGuiApplication repeats the option skip and the command
 * match before any Context exists.
 */
#include "cli.h"

#include "store/projectstore.h"
#include "store/storelocation.h"
#include "editors/userfiles.h"

#include <QFileInfo>

namespace qv::cli {

namespace {

// These are the only rates --rate accepts; any other number is a usage error.
const QList<int> kRates = {9600, 19200, 38400, 57600, 115200};

QString toolUsage()
{
    QString text =
        QStringLiteral("usage: quorvex-cli [--store FILE] [--port DEV] [--rate BAUD] [--lang 1|2|3] COMMAND [ARGS]\n"
                       "       quorvex-cli --version | --help | COMMAND --help\n\n"
                       "  --store FILE   the project store (default: the one the application uses)\n"
                       "  --port DEV     a serial device, tcp://HOST:PORT or virtual (default: the stored port)\n"
                       "  --rate BAUD    9600, 19200, 38400, 57600 or 115200 (default: the stored rate)\n"
                       "  --lang N       language of messages: 1 简体中文, 2 繁體中文, 3 English\n\n"
                       "commands:\n");
    // The help lists the commands in Commands() order, that is, grouped by their registration
    // order value.
    for (const Command& c : Commands())
        text += QStringLiteral("  %1 %2\n      %3\n").arg(c.name, c.usage, c.summary);
    text += QStringLiteral("\nexit status: 0 done, 1 the card did not answer or a transfer failed, 2 usage error,\n"
                           "3 refused by the system's rules, 4 the store or a file could not be opened or read\n");
    return text;
}

QString commandUsage(const Command& c)
{
    return QStringLiteral("usage: quorvex-cli [global options] %1 %2\n  %3\n").arg(c.name, c.usage, c.summary);
}

} // namespace

Context::Context(GlobalOptions g, QTextStream& o, QTextStream& e) : global(std::move(g)), out(o), err(e) {}

Context::~Context() = default;

ProjectStore* Context::store()
{
    if (m_store)
        return m_store.get();
    // If opening fails, m_store stays null, so a later call tries again and says so again.
    // language() is not used here because it would try to open the store once more for its
    // setting.
    StoreError error;
    m_store = ProjectStore::Open(ResolveStorePath(global.store), &error);
    if (!m_store) {
        const int lang = global.language ? global.language : LanguageForLocale(QLocale::system());
        err << DescribeStoreError(error, lang) << Qt::endl;
    }
    return m_store.get();
}

ProjectStore* Context::writableStore()
{
    // A null store from store() passes through as null, with its message already written. The
    // read-only check comes first, so a read-only store is never prepared for writing.
    ProjectStore* s = store();
    if (s && s->readOnly()) {
        err << DescribeStoreError({StoreError::ReadOnly, s->path(), {}}, language()) << Qt::endl;
        return nullptr;
    }
    if (s && !s->prepareForWriting()) {
        failDamaged();
        return nullptr;
    }
    return s;
}

ProjectStore* Context::storeIfPresent()
{
    if (m_store)
        return m_store.get();
    const QString path = ResolveStorePath(global.store);
    // A missing store yields null without a message and without being created; a failed open also
    // stays silent, leaving store() to report it later.
    if (!QFileInfo::exists(path))
        return nullptr;
    StoreError error;
    m_store = ProjectStore::Open(path, &error);
    return m_store.get();
}

bool Context::storeDamaged() const
{
    return m_store && m_store->damaged();
}

int Context::failDamaged()
{
    // With no store opened, this still returns ExitStore but writes nothing.
    if (!m_damageSaid && m_store) {
        m_damageSaid = true;
        err << DescribeStoreError(m_store->damage(), language()) << Qt::endl;
    }
    return ExitStore;
}

int Context::language()
{
    // The order is --lang, then the open store's setting, then the peek below, then the system
    // locale; a stored 0 falls through to the next source.
    if (global.language)
        return global.language;
    // A command that needs no store still speaks the store's language; when the store cannot be
    // read (another quorvex holds it) the system's language stands in, without a word about it.
    int stored = m_store ? m_store->language() : 0;
    if (!m_store && !m_languageLooked) {
        // The peek happens at most once per Context, and the peeked store is closed again at the
        // end of this block.
        m_languageLooked = true;
        StoreError error;
        const QString path = ResolveStorePath(global.store);
        // Only a store that exists: asking for a language must not create one.
        if (QFileInfo::exists(path))
            if (auto peek = ProjectStore::Open(path, &error))
                m_peekedLanguage = peek->language();
    }
    if (!stored)
        stored = m_peekedLanguage;
    return stored ? stored : LanguageForLocale(QLocale::system());
}

int Context::fail(int code, const QString& message)
{
    // "No such card" and the like may only have been a read that failed.
    if (storeDamaged())
        return failDamaged();
    err << message << Qt::endl;
    return code;
}

int Context::fail(const FileProblem& problem)
{
    // The tool's own messages are English.
    return fail(ExitStore, DescribeFileProblem(problem, 3));
}

void Context::row(const QStringList& fields)
{
    // Once the store is damaged, no further rows reach stdout, so partial output is not printed
    // next to the damage message.
    if (storeDamaged())
        return;
    out << fields.join(u'\t') << u'\n';
}

namespace {
QList<std::pair<int, void (*)(QList<Command>&)>>& registry()
{
    // A function-local static is built on first use, so commands registered from other files'
    // static initialisers find it regardless of their initialisation order.
    static QList<std::pair<int, void (*)(QList<Command>&)>> r;
    return r;
}
} // namespace

bool RegisterCommands(int order, void (*add)(QList<Command>&))
{
    registry().append({order, add});
    // Returns true only so that the call can initialise a static bool.
    return true;
}

const QList<Command>& Commands()
{
    // The list is built on the first call only; a registration made after that is not seen.
    // stable_sort keeps registration order among equal order values.
    static const QList<Command> all = [] {
        auto sources = registry();
        std::stable_sort(sources.begin(), sources.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<Command> c;
        for (const auto& s : sources)
            s.second(c);
        return c;
    }();
    return all;
}

// The command whose name the words from `from` on start with, the longest one ("card add" before
// "card"); `used` gets how many words its name takes. Null when none does.
static const Command* matchCommand(const QStringList& arguments, qsizetype from, qsizetype* used)
{
    const Command* command = nullptr;
    *used = 0;
    for (const Command& c : Commands()) {
        const QStringList words = c.name.split(u' ');
        // With "card add x", the name "card" matches one word and "card add" two, so "card add"
        // wins with used 2. On a tie the strict > keeps the first command.
        if (arguments.mid(from, words.size()) == words && words.size() > *used) {
            command = &c;
            *used = words.size();
        }
    }
    return command;
}

bool NeedsGuiApplication(const QStringList& arguments)
{
    // Commands that neither lay out, draw nor read a document. A command added later needs the
    // GUI application until it is named here.
    static const QSet<QString> withoutFonts{
        QStringLiteral("card add"),       QStringLiteral("card list"),      QStringLiteral("card rename"),
        QStringLiteral("card delete"),    QStringLiteral("program list"),   QStringLiteral("program renumber"),
        QStringLiteral("program delete"), QStringLiteral("decode"),         QStringLiteral("frame"),
        QStringLiteral("clock"),          QStringLiteral("brightness"),     QStringLiteral("brightness read"),
        QStringLiteral("power"),          QStringLiteral("screen"),         QStringLiteral("params read"),
        QStringLiteral("params write"),   QStringLiteral("erase"),          QStringLiteral("restart"),
        QStringLiteral("probe"),          QStringLiteral("speeds read"),    QStringLiteral("speeds write"),
    };
    qsizetype i = 0;
    // "--store FILE" skips two words and "--store=FILE" one. --help or --version anywhere among
    // the options means no GUI.
    for (; i < arguments.size() && arguments[i].startsWith(QStringLiteral("--")); ++i) {
        const QString& a = arguments[i];
        if (a == u"--help" || a == u"--version")
            return false;
        // Every other global option takes a value.
        if (!a.contains(u'='))
            ++i;
    }
    qsizetype used = 0;
    const Command* command = matchCommand(arguments, i, &used);
    // A usage error or a command's help is text only.
    if (!command || arguments.mid(i + used).contains(QStringLiteral("--help")))
        return false;
    // The check is by the full command name, so "brightness read" needs its own entry apart from
    // "brightness".
    return !withoutFonts.contains(command->name);
}

int Run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    GlobalOptions global;
    qsizetype i = 0;
    auto usageError = [&](const QString& message) {
        err << "quorvex-cli: " << message << "\n\n" << toolUsage();
        err.flush();
        return int(ExitUsage);
    };
    for (; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!a.startsWith(QStringLiteral("--")))
            break;
        if (a == u"--help") {
            out << toolUsage();
            return ExitOk;
        }
        if (a == u"--version") {
            out << "quorvex-cli " QUORVEX_VERSION " (Qt " << qVersion() << ")\n";
            return ExitOk;
        }
        // The value comes after '=' in the same word, or else from the next word, which is then
        // consumed.
        const QString name = a.section(u'=', 0, 0);
        QString value;
        if (a.contains(u'='))
            value = a.section(u'=', 1);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return usageError(QStringLiteral("option %1 needs a value").arg(name));
        int n = 0;
        if (name == u"--store") {
            global.store = value;
        } else if (name == u"--port") {
            // An empty name is a mistake in a script, never a reason to use the stored port.
            if (value.trimmed().isEmpty())
                return usageError(QStringLiteral("--port needs a port: a serial device, tcp://HOST:PORT or virtual"));
            global.port = value;
        } else if (name == u"--rate") {
            if (!ParseInt(value, &n) || !kRates.contains(n))
                return usageError(QStringLiteral("--rate must be one of 9600, 19200, 38400, 57600, 115200"));
            global.rate = n;
        } else if (name == u"--lang") {
            if (!ParseInt(value, &n) || n < 1 || n > 3)
                return usageError(QStringLiteral("--lang must be 1, 2 or 3"));
            global.language = n;
        } else {
            return usageError(QStringLiteral("unknown option %1").arg(name));
        }
    }
    if (i >= arguments.size())
        return usageError(QStringLiteral("no command given"));

    qsizetype used = 0;
    const Command* command = matchCommand(arguments, i, &used);
    if (!command)
        return usageError(QStringLiteral("unknown command “%1”").arg(arguments.mid(i, 2).join(u' ')));

    const QStringList rest = arguments.mid(i + used);
    // --help anywhere after the command name prints that command's usage without parsing its
    // arguments.
    if (rest.contains(QStringLiteral("--help"))) {
        out << commandUsage(*command);
        return ExitOk;
    }
    // The Context is built only here, so help, version and usage errors never open the store.
    Context ctx(global, out, err);
    QString error;
    if (!ctx.args.parse(rest, command->valueOptions, command->flags, &error)) {
        err << "quorvex-cli " << command->name << ": " << error << "\n" << commandUsage(*command);
        err.flush();
        return ExitUsage;
    }
    int status = command->run(ctx);
    // However the command ended, a read that failed on the way makes its answer unreliable.
    if (ctx.storeDamaged())
        status = ctx.failDamaged();
    // Both streams are flushed on every path that reaches the command, so nothing buffered is lost
    // at exit.
    out.flush();
    err.flush();
    return status;
}

} // namespace qv::cli
