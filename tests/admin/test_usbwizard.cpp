// The USB export wizard as the operator uses it: opened for the card of the selected node with the
// card's settings and programs, stepped through its pages, and "发送到U盘" writing the file beside
// the store and copying it to a stick (a temporary folder stands in for the stick's root), with the
// stick full, gone or unwritable; the file it writes read by the virtual card.
#include "admin/exportfile.h"
#include "admin/powerschedule.h"
#include "admin/removabledrives.h"
#include "admin/ui/usbwizard.h"
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "card/ui/virtualscreen.h"
#include "card/virtualcard.h"
#include "encode/blocklayout.h"
#include "encode/programstream.h"
#include "store/uitext.h"
#include "support/documents.h"
#include "support/storefixture.h"
#include "ui/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

using namespace qv;
using qvtest::documentOf;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A store with a 64 × 16 card holding a text program at slot 0 and a three-page program at slot
// 5, the wizard beside it, and a temporary folder as the one stick plugged in.
struct Bench
{
    qvtest::StoreFixture f;
    QTemporaryDir stickDir;
    QList<RemovableDrive> drives;
    std::unique_ptr<UsbExportWizard> wizard;
    int cardId = -1;
    int textId = -1;
    int pagesId = -1;

    explicit Bench(int language = 1, int colour = 0)
    {
        Messages::setSilent(true);
        Messages::takeShown();
        NewCard c;
        c.name = QStringLiteral("站台");
        c.width = 64;
        c.height = 16;
        c.color = colour;
        cardId = f.store->addCard(c);
        textId = addProgram(0, TextProgram, {QStringLiteral("营业时间 9:00-21:00")});
        pagesId = addProgram(5, RichTextProgram, QStringList(3, QStringLiteral("欢迎光临")));
        drives = {{stickDir.path(), QStringLiteral("STICK")}};
        wizard = std::make_unique<UsbExportWizard>(f.store.get(), language);
        wizard->setDriveLister([this] { return drives; });
        wizard->setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(8, 30)); });
    }

    int addProgram(int item, int type, const QStringList& paragraphs)
    {
        ProgramRow p;
        p.cardId = cardId;
        p.name = type == TextProgram ? QStringLiteral("T") : QStringLiteral("P");
        p.item = item;
        p.frame = type == TextProgram ? 1 : 3;
        p.type = type;
        p.filetype = type == TextProgram ? TextFile : PagesFile;
        p.entryEffect = '1';
        p.exitEffect = '1';
        p.font = '0';
        p.speed = 5;
        p.lastPageStay = 3;
        p.repeat = 1;
        p.border = '0';
        p.color = 1;
        p.threshold = 30;
        p.content = documentOf(paragraphs);
        return f.store->insertProgram(p, type == TextProgram ? ProgramColumns::Text : ProgramColumns::RichText);
    }

    bool open() { return wizard->openFor(cardId, QStringLiteral(" Frame(s)")); }
    // Steps to `page` as the operator does: only the current page can be worked.
    void toPage(int page)
    {
        while (wizard->step() < page)
            wizard->nextButton->click();
    }
    QString stickFile() const { return QDir(stickDir.path()).filePath(kExportFileName); }
    QByteArray written() const { return readAll(wizard->exportPath()); }
    QByteArray onStick() const { return readAll(stickFile()); }
    QString text(const char* key) const { return UiText(key, wizard->language()); }
};

} // namespace

class TestUsbWizard : public QObject
{
    Q_OBJECT
private slots:
    void opensWithTheCardAndItsProgramsTicked();
    void stepsThroughFivePages();
    void writesTheFileBesideTheStoreAndOnTheStick_data();
    void writesTheFileBesideTheStoreAndOnTheStick();
    void onlyTheTickedProgramsGoIn();
    void powerTimesAreEditedOnlyWhereTheScheduleUsesThem();
    void aRefusedScheduleWritesNothing();
    void aStickThatIsFullGoneOrUnwritable();
    void speaksEachLanguage();
    void aProgramNodeOpensTheWizardForItsCard();
    void theVirtualDisplayLoadsWhatTheWizardWrote();
    void removableDevicesAreToldFromFixedOnes();
};

void TestUsbWizard::opensWithTheCardAndItsProgramsTicked()
{
    Bench b;
    ScreenParams p;
    p.width = 64;
    p.height = 16;
    p.color = 1;
    p.oe = 1;
    p.scanmode = 5;
    p.use138 = true;
    p.mirror = true;
    p.displaySpeedLevel = 3;
    p.stayTimeLevel = 4;
    p.exitSpeedLevel = 5;
    p.rotatingBorderSpeed = 6;
    p.lineBorderSpeed = 7;
    QVERIFY(b.f.store->updateScreenParams(b.cardId, p));
    QVERIFY(b.open());
    UsbExportWizard& w = *b.wizard;
    QVERIFY(w.isVisible());
    QCOMPARE(w.currentCardId, b.cardId);
    QCOMPARE(w.step(), 0);
    QCOMPARE(QList<int>({w.widthSpin->value(), w.heightSpin->value(), w.colourCombo->currentIndex(), w.oeCombo->currentIndex(),
                         w.scanCombo->currentIndex()}),
             QList<int>({64, 16, 1, 1, 5}));
    QCOMPARE(QList<bool>({w.inversionCheck->isChecked(), w.mirrorCheck->isChecked(), w.decoderCheck->isChecked()}),
             QList<bool>({false, true, true}));
    QCOMPARE(QList<int>({w.speeds[0]->value(), w.speeds[1]->value(), w.speeds[2]->value(), w.speeds[3]->value(),
                         w.speeds[4]->value()}),
             QList<int>({3, 4, 5, 6, 7}));
    // The card's programs in slot order, every one ticked, captioned as the card tree captions them.
    QCOMPARE(w.programList->topLevelItemCount(), 2);
    QCOMPARE(w.programList->topLevelItem(0)->data(0, Qt::UserRole).toInt(), b.textId);
    QCOMPARE(w.programList->topLevelItem(1)->data(0, Qt::UserRole).toInt(), b.pagesId);
    QVERIFY(w.programList->topLevelItem(1)->text(0).startsWith(QStringLiteral("P[5]")));
    for (int i = 0; i < 2; ++i)
        QCOMPARE(w.programList->topLevelItem(i)->checkState(0), Qt::Checked);
    // The drives were looked for.
    QCOMPARE(w.driveCombo->count(), 1);
    QCOMPARE(w.driveCombo->currentText(), QStringLiteral("可移动磁盘 (STICK)"));

    // Every opening clears the update boxes and starts again on the first page.
    for (QCheckBox* box : {w.updateScreenCheck, w.updateSpeedsCheck, w.updateBrightnessCheck, w.updatePowerCheck, w.updateClockCheck})
        box->setChecked(true);
    w.nextClicked();
    QVERIFY(b.open());
    QCOMPARE(w.step(), 0);
    for (QCheckBox* box : {w.updateScreenCheck, w.updateSpeedsCheck, w.updateBrightnessCheck, w.updatePowerCheck, w.updateClockCheck})
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    // The card's settings are shown, not edited here: they are changed in their own dialog.
    QVERIFY(!w.widthSpin->isEnabled() && !w.scanCombo->isEnabled() && !w.speeds[0]->isEnabled());
    QVERIFY(w.updateScreenCheck->isEnabled());

    QVERIFY(!b.wizard->openFor(9999, QString()));
}

void TestUsbWizard::stepsThroughFivePages()
{
    Bench b;
    QVERIFY(b.open());
    UsbExportWizard& w = *b.wizard;
    QCOMPARE(w.pageTabs->count(), 5);
    for (int step = 0; step < 5; ++step) {
        QCOMPARE(w.step(), step);
        QCOMPARE(w.pageTabs->currentIndex(), step);
        for (int page = 0; page < 5; ++page)
            QCOMPARE(w.pageTabs->isTabEnabled(page), page == step);
        QCOMPARE(w.previousButton->isEnabled(), step > 0);
        QCOMPARE(w.nextButton->isEnabled(), step < 4);
        w.nextButton->click();
    }
    QCOMPARE(w.step(), 4);
    w.previousButton->click();
    QCOMPARE(w.step(), 3);
}

void TestUsbWizard::writesTheFileBesideTheStoreAndOnTheStick_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("recordSize");
    QTest::addRow("single colour") << 0 << 228;
    QTest::addRow("two colours") << 1 << 356;
}

void TestUsbWizard::writesTheFileBesideTheStoreAndOnTheStick()
{
    QFETCH(int, colour);
    QFETCH(int, recordSize);
    Bench b(1, colour);
    QVERIFY(b.open());
    b.toPage(4);
    b.wizard->sendToDriveButton->click();
    QCOMPARE(Messages::takeShown(), QStringList({b.text("usb.copied")}));

    const QByteArray file = b.written();
    QCOMPARE(file.size(), kExportHeaderSize + 4 * recordSize);
    QCOMPARE(b.onStick(), file);
    QVERIFY(file.startsWith("*qelvo*"));
    QCOMPARE(quint8(file.at(27)), quint8(4));
    QCOMPARE(file.mid(28, 3), QByteArray::fromHex("0802").append(char(colour)));
    // Every update box as it opens: cleared; the sections are written all the same.
    for (int flag : {31, 37, 50, 70, 90})
        QCOMPARE(int(file.at(flag)), 0);
    // The clock display as delivered: shown in two lines, entry 0, exit 1, border 0 of the lists,
    // red, speed 5, stay 3, repeat 1.
    const QString entry = b.wizard->entryEffectCombo->itemData(0).toString();
    const QString exit = b.wizard->exitEffectCombo->itemData(1).toString();
    const QString border = b.wizard->borderCombo->itemData(0).toString();
    QCOMPARE(file.mid(91, 9), (QStringLiteral("2") + entry + exit + QStringLiteral("11531") + border).toLatin1());
    // Fixed brightness 232.
    QCOMPARE(file.mid(51, 13), QByteArray("1\xE8").append(QByteArray(11, '\0')));
}

void TestUsbWizard::onlyTheTickedProgramsGoIn()
{
    Bench b;
    QVERIFY(b.open());
    UsbExportWizard& w = *b.wizard;
    w.programList->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    w.sendToDriveClicked();
    QCOMPARE(quint8(b.written().at(27)), quint8(1));
    QCOMPARE(b.written().size(), kExportHeaderSize + 228);

    // Nothing ticked: nothing written, on the stick or beside the store, and the operator is told.
    QFile::remove(w.exportPath());
    QFile::remove(b.stickFile());
    Messages::takeShown();
    w.programList->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    w.sendToDriveClicked();
    QCOMPARE(Messages::takeShown(), QStringList({b.text("export.nothing")}));
    QVERIFY(!QFile::exists(w.exportPath()));
    QVERIFY(!QFile::exists(b.stickFile()));
}

void TestUsbWizard::powerTimesAreEditedOnlyWhereTheScheduleUsesThem()
{
    Bench b;
    cmd::PowerPayload schedule;
    schedule.automatic = true;
    schedule.first = {true, QTime(8, 0), QTime(12, 0)};
    schedule.second = {false, QTime(13, 0), QTime(18, 0)};
    QVERIFY(b.f.store->updatePowerSchedule(b.cardId, StoredPowerSchedule(schedule)));
    QVERIFY(b.open());
    UsbExportWizard& w = *b.wizard;
    QVERIFY(w.autoPowerOffRadio->isChecked());
    b.toPage(2);
    QVERIFY(!w.group1OnEdit->isEnabled()); // the section is not being taken over
    w.updatePowerCheck->click();
    QVERIFY(w.group1OnEdit->isEnabled() && w.group1OffEdit->isEnabled());
    QVERIFY(!w.group2OnEdit->isEnabled()); // group 2 is not in use
    QVERIFY(!w.noAutoPowerOffRadio->isEnabled());    // the mode is the card's, set in its own dialog

    w.group1OffEdit->setTime(QTime(12, 45));
    w.sendToDriveClicked();
    const QByteArray file = b.written();
    QCOMPARE(int(file.at(70)), 1);
    QCOMPARE(file.mid(71, 9), QByteArray("1").append(QByteArray::fromHex("08000C2D00000000")));
}

void TestUsbWizard::aRefusedScheduleWritesNothing()
{
    Bench b;
    cmd::PowerPayload schedule;
    schedule.automatic = true;
    schedule.first = {true, QTime(8, 0), QTime(12, 0)};
    QVERIFY(b.f.store->updatePowerSchedule(b.cardId, StoredPowerSchedule(schedule)));
    QVERIFY(b.open());
    b.wizard->updatePowerCheck->setChecked(true);
    b.wizard->group1OnEdit->setTime(QTime(13, 0));
    b.wizard->sendToDriveClicked();
    QCOMPARE(Messages::takeShown(), QStringList({PowerRefusalText(cmd::PowerRefusal::OffBeforeOn, 1)}));
    QVERIFY(!QFile::exists(b.wizard->exportPath()));
    QVERIFY(!QFile::exists(b.stickFile()));
}

void TestUsbWizard::aStickThatIsFullGoneOrUnwritable()
{
    Bench b;
    QVERIFY(b.open());
    UsbExportWizard& w = *b.wizard;
    b.toPage(4);

    // No stick listed: "检测U盘" says so and points to the folder button; nothing is written.
    b.drives.clear();
    w.detectButton->click();
    QCOMPARE(Messages::takeShown(), QStringList({b.text("usb.noDriveFound")}));
    w.sendToDriveClicked();
    QCOMPARE(Messages::takeShown(), QStringList({b.text("usb.noDrive")}));
    QVERIFY(!QFile::exists(w.exportPath()));
    // Without a stick the file goes into a folder the operator picks, under the card's name for it.
    {
        QTemporaryDir folder;
        Messages::setNextFileName(folder.path());
        w.saveToFolderButton->click();
        QCOMPARE(Messages::takeShown(), QStringList({b.text("usb.copied")}));
        QCOMPARE(readAll(QDir(folder.path()).filePath(kExportFileName)), b.written());
        QCOMPARE(b.written().size(), kExportHeaderSize + 4 * 228);
        QVERIFY(QFile::remove(w.exportPath()));
        // Cancelled: nothing is built.
        Messages::setNextFileName(QString());
        w.saveToFolderButton->click();
        QVERIFY(Messages::takeShown().isEmpty());
        QVERIFY(!QFile::exists(w.exportPath()));
    }

    // A file already on the stick: Cancel leaves it, OK replaces it.
    b.drives = {{b.stickDir.path(), QStringLiteral("STICK")}};
    w.detectButton->click();
    QFile old(b.stickFile());
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("older") == 5);
    old.close();
    Messages::setNextAnswer(QMessageBox::Cancel);
    w.sendToDriveClicked();
    QCOMPARE(Messages::takeShown(), QStringList({b.text("usb.exists")}));
    QCOMPARE(b.onStick(), QByteArray("older"));
    QCOMPARE(b.written().size(), kExportHeaderSize + 4 * 228);
    Messages::setNextAnswer(QMessageBox::Ok);
    w.sendToDriveClicked();
    QCOMPARE(Messages::takeShown(), QStringList({b.text("usb.exists"), b.text("usb.copied")}));
    QCOMPARE(b.onStick(), b.written());

    // The stick pulled out after it was listed: its folder is gone, or no longer a removable volume.
    const QByteArray beside = b.written();
    const QString root = b.stickDir.path();
    b.drives.clear();
    w.sendToDriveClicked();
    QStringList shown = Messages::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QStringLiteral("STICK")), qPrintable(shown.first()));
    QCOMPARE(shown.first(), b.text("usb.driveGone").arg(QStringLiteral("STICK")));
    QCOMPARE(b.written().size(), beside.size());
    b.drives = {{root, QStringLiteral("STICK")}};
    QVERIFY(QDir(root).removeRecursively());
    w.sendToDriveClicked();
    QCOMPARE(Messages::takeShown(), QStringList({b.text("usb.driveGone").arg(QStringLiteral("STICK"))}));
    QVERIFY(!QFileInfo::exists(root));

    // A stick the file cannot be written to (here its name is taken by a folder, which holds
    // however the process runs): the copy fails, the file beside the store stays.
    QVERIFY(QDir().mkpath(QDir(root).filePath(kExportFileName)));
    Messages::setNextAnswer(QMessageBox::Ok);
    w.sendToDriveClicked();
    QCOMPARE(Messages::takeShown(), QStringList({b.text("usb.exists"), b.text("usb.copyFailed")}));
    QVERIFY(QFileInfo(b.stickFile()).isDir());
    QCOMPARE(b.written().size(), beside.size());
}

void TestUsbWizard::speaksEachLanguage()
{
    Bench b(1);
    QVERIFY(b.open());
    UsbExportWizard& w = *b.wizard;
    w.updateScreenCheck->setChecked(true);
    for (int language : {3, 2, 1}) {
        w.setLanguage(language);
        QCOMPARE(w.windowTitle(), UiText("usb.caption", language));
        QCOMPARE(w.pageTabs->tabText(4), UiText("usb.page4", language));
        QCOMPARE(w.sendToDriveButton->text(), UiText("usb.send", language));
        QCOMPARE(w.driveCombo->currentText(), UiText("usb.driveName", language).arg(QStringLiteral("STICK")));
        // The lists are refilled in the language and keep what they showed.
        QCOMPARE(w.scanCombo->count(), 27);
        QCOMPARE(w.scanCombo->currentIndex(), 0);
        QCOMPARE(w.clockShownCombo->currentIndex(), -1);
        QCOMPARE(w.clockFormatCombo->currentIndex(), 1);
        QVERIFY(w.updateScreenCheck->isChecked());
    }
    QCOMPARE(w.windowTitle(), QStringLiteral("U盘节目文件生成向导"));
    w.setLanguage(3);
    QCOMPARE(w.scanCombo->itemText(0), QStringLiteral("1/16 Standard Indoor"));
}

void TestUsbWizard::aProgramNodeOpensTheWizardForItsCard()
{
    qvtest::MainFixture fx;
    const int first = qvtest::addCard(fx.store(), QStringLiteral("一号"), 64, 16);
    const int second = qvtest::addCard(fx.store(), QStringLiteral("二号"), 64, 16);
    qvtest::addProgram(fx.store(), first, 0, 1);
    const int program = qvtest::addProgram(fx.store(), second, 3, 1, TextProgram, QStringLiteral("站名"));
    MainWindow& w = fx.showWithServices();
    auto* wizard = w.form<UsbExportWizard>(QStringLiteral("Tudiskf"));
    QVERIFY(wizard && !wizard->isVisible());
    fx.select(w.FindProgramNode(program));
    for (const char* command : {"U1", "U2"}) {
        wizard->hide();
        QVERIFY(w.command(QString::fromUtf8(command))->isEnabled());
        fx.trigger(command);
        QVERIFY(wizard->isVisible());
        QCOMPARE(wizard->currentCardId, second);
        QCOMPARE(wizard->programList->topLevelItemCount(), 1);
        QCOMPARE(wizard->programList->topLevelItem(0)->data(0, Qt::UserRole).toInt(), program);
    }
    // Nothing selected: nothing opens.
    wizard->hide();
    w.cardTree->clearSelection();
    w.cardTree->setCurrentItem(nullptr);
    fx.trigger("U1");
    QVERIFY(!wizard->isVisible());
}

void TestUsbWizard::theVirtualDisplayLoadsWhatTheWizardWrote()
{
    Bench b(1, 1);
    QVERIFY(b.open());
    b.wizard->updateScreenCheck->setChecked(true);
    b.wizard->sendToDriveClicked();
    QVERIFY(QFile::exists(b.stickFile()));

    // The same programs over the serial line.
    const CardRow row = *b.f.store->cardById(b.cardId);
    VirtualCard serial;
    QByteArray stream;
    for (const ProgramRow& p : b.f.store->programsOfCard(b.cardId))
        QVERIFY(BuildProgramStream(p, CardGeometryOf(row), &stream).ok());
    for (qsizetype at = 0; at < stream.size(); at += kBlockSize) {
        const auto* head = reinterpret_cast<const uchar*>(stream.constData()) + at;
        QVERIFY(!serial.feed(stream.mid(at, head[2] << 8 | head[3])).isEmpty());
    }

    VirtualCard card;
    VirtualScreenWindow screen(&card);
    Messages::setNextFileName(b.stickFile());
    Messages::takeShown();
    screen.loadExportAction->trigger();
    QCOMPARE(Messages::takeShown(), QStringList());
    QCOMPARE(card.pages().size(), size_t(4));
    for (const auto& [slot, page] : serial.pages()) {
        QVERIFY(card.pages().count(slot));
        QCOMPARE(card.pages().at(slot).data, page.data);
    }
    // It took over the screen parameters the wizard showed: 64 × 16 in two colours.
    QCOMPARE(QList<int>({card.screen().width(), card.screen().height(), int(card.screen().twoColour())}),
             QList<int>({64, 16, 1}));

    // A file that is no export: refused, the card as it was.
    QFile bad(QDir(b.stickDir.path()).filePath(QStringLiteral("notes.qvs")));
    QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("hello") == 5);
    bad.close();
    QVERIFY(!screen.loadExportFile(bad.fileName()));
    QCOMPARE(Messages::takeShown().size(), 1);
    QCOMPARE(card.pages().size(), size_t(4));
}

void TestUsbWizard::removableDevicesAreToldFromFixedOnes()
{
    // A small copy of the kernel's description: a SATA disk, a USB disk that calls itself fixed,
    // and a card reader's removable medium.
    QTemporaryDir sys;
    QDir root(sys.path());
    const auto disk = [&root](const QString& where, const QString& name, bool removable, const QString& partition) {
        const QString diskPath = root.filePath(where + u'/' + name);
        QVERIFY(QDir().mkpath(diskPath + u'/' + partition));
        QFile flag(diskPath + QStringLiteral("/removable"));
        QVERIFY(flag.open(QIODevice::WriteOnly) && flag.write(removable ? "1\n" : "0\n") == 2);
        QFile part(diskPath + u'/' + partition + QStringLiteral("/partition"));
        QVERIFY(part.open(QIODevice::WriteOnly) && part.write("1\n") == 2);
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("class/block"))));
        QVERIFY(QFile::link(diskPath + u'/' + partition, root.filePath(QStringLiteral("class/block/") + partition)));
        QVERIFY(QFile::link(diskPath, root.filePath(QStringLiteral("class/block/") + name)));
    };
    disk(QStringLiteral("devices/pci0000:00/ata1/host0/block"), QStringLiteral("sda"), false, QStringLiteral("sda1"));
    disk(QStringLiteral("devices/pci0000:00/usb2/2-1/host6/block"), QStringLiteral("sdb"), false,
         QStringLiteral("sdb1"));
    disk(QStringLiteral("devices/pci0000:00/mmc0/block"), QStringLiteral("mmcblk0"), true, QStringLiteral("mmcblk0p1"));
    const QString blocks = root.filePath(QStringLiteral("class/block"));
    struct Case
    {
        const char* device;
        bool removable;
    };
    const Case cases[] = {{"/dev/sda1", false}, {"/dev/sda", false},      {"/dev/sdb1", true},
                          {"/dev/sdb", true},   {"/dev/mmcblk0p1", true}, {"/dev/nvme0n1p1", false}};
    for (const Case& c : cases)
        QVERIFY2(IsRemovableDevice(QString::fromLatin1(c.device), blocks) == c.removable, c.device);
}

QTEST_MAIN(TestUsbWizard)
#include "test_usbwizard.moc"
