// `quorvex --help` and `--version` answer on the terminal and exit: no window, no store.
#include "support/clirunner.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The real application in a process of its own, with a display platform that does not exist: any
// attempt to open a window ends the process with an error instead of the answer.
qvtest::CliResult runApplication(const QStringList& args, const QString& storePath, const QString& locale)
{
    return qvtest::runProgram(qEnvironmentVariable("QUORVEX_BIN") + QStringLiteral("/quorvex"), args, 30000,
                              [&](QProcess& p) {
                                  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                                  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
                                  env.insert(QStringLiteral("QUORVEX_STORE"), storePath);
                                  env.insert(QStringLiteral("LC_ALL"), locale);
                                  env.insert(QStringLiteral("LANG"), locale);
                                  p.setProcessEnvironment(env);
                                  p.setWorkingDirectory(QFileInfo(storePath).absolutePath());
                              });
}

} // namespace

class TestStartOptions : public QObject
{
    Q_OBJECT
private slots:
    void answersWithoutWindowOrStore_data();
    void answersWithoutWindowOrStore();
    void otherwiseTheApplicationStarts();
};

void TestStartOptions::answersWithoutWindowOrStore_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    const QString store = QStringLiteral("STORE");
    QTest::addRow("--help, English") << QStringList{QStringLiteral("--help")} << QStringLiteral("C.UTF-8")
                                     << QStringLiteral("usage: quorvex [--store FILE]");
    QTest::addRow("-h after --store") << QStringList{QStringLiteral("--store"), store, QStringLiteral("-h")}
                                      << QStringLiteral("en_GB.UTF-8") << QStringLiteral("--version      prints");
    QTest::addRow("--help, simplified Chinese")
        << QStringList{QStringLiteral("--help")} << QStringLiteral("zh_CN.UTF-8")
        << QStringLiteral("用法: quorvex [--store 文件]");
    QTest::addRow("--help, traditional Chinese")
        << QStringList{QStringLiteral("--help")} << QStringLiteral("zh_TW.UTF-8")
        << QStringLiteral("用法: quorvex [--store 檔案]");
    QTest::addRow("--version") << QStringList{QStringLiteral("--store"), store, QStringLiteral("--version")}
                               << QStringLiteral("C.UTF-8") << QString::fromLatin1("quorvex " QUORVEX_VERSION " (Qt ");
    QTest::addRow("-v") << QStringList{QStringLiteral("-v")} << QStringLiteral("zh_CN.UTF-8")
                        << QString::fromLatin1("quorvex " QUORVEX_VERSION);
}

void TestStartOptions::answersWithoutWindowOrStore()
{
    QFETCH(QStringList, args);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("set.qvd"));
    args.replaceInStrings(QStringLiteral("STORE"), store);
    const qvtest::CliResult r = runApplication(args, store, locale);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(expected), qPrintable(r.out));
    QVERIFY(r.err.isEmpty());
    // Nothing was created beside the store either (the store, its lock, the working folders).
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestStartOptions::otherwiseTheApplicationStarts()
{
    // Without them it goes on to open a window, which the missing platform refuses: the check
    // above is one that can fail.
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("set.qvd"));
    const qvtest::CliResult r = runApplication({QStringLiteral("--store"), store}, store, QStringLiteral("C.UTF-8"));
    QVERIFY(r.status != 0);
    QVERIFY2(r.err.contains(QStringLiteral("no-such-platform")), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestStartOptions)
#include "test_startoptions.moc"
