// Every window of the application, read in each interface language: whatever it shows is written
// in that language's script, and a change of language reaches the windows already open.
#include "admin/ui/brightnessdialog.h"
#include "admin/ui/alarmdialog.h"
#include "admin/ui/clockdialog.h"
#include "admin/ui/screenparametersdialog.h"
#include "admin/ui/powerdialog.h"
#include "admin/ui/usbwizard.h"
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/namingdialogs.h"
#include "app/settingsdialogs.h"
#include "ui/qttranslation.h"
#include "store/uitext.h"
#include "card/virtualcardtransport.h"
#include "editors/ui/gifeditor.h"
#include "editors/ui/imageeditor.h"
#include "editors/ui/richeditor.h"
#include "editors/ui/texteditor.h"
#include "link/link.h"
#include "link/ui/sendbutton.h"
#include "link/ui/sendallform.h"
#include "link/ui/communicationdialog.h"
#include "mainformfixture.h"
#include "support/languagerows.h"
#include "support/scriptcheck.h"
#include "support/visibletexts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextEdit>

using namespace qv;

namespace {

// The windows a walk must have read, so that a window that went missing cannot pass unread.
const QStringList kWindows = {"TMainForm", "TMDIChild",      "Trtfform",   "Tpreviewf", "Tcommuf",   "Tsendallf",
                              "Tterm",     "TVirtualScreen", "TNcardform", "Tngpform",  "Thintform", "Tpasswdf",
                              "Tsetform",  "TAboutBox",      "Tsetidf",    "Tdelmsgf",  "Thardsetf", "Tautodownf",
                              "TAlarmf",   "Tlightsetf",     "TTimeF",     "Tudiskf",   "QtButtons",
                              "Teimagef",  "Tegifform"};

// The whole application on the virtual card, with every window brought up once: two editors (one
// saved and sent, one new), the preview, the probe's result, the send dialog's list, the trace,
// the software settings, a program's numbering and deletion dialogs, the screen parameters read
// from the card, and a hint.
struct App : qvtest::MainFixture
{
    AppServices* services = nullptr;
    int card = -1;
    int news = -1;
    TextProgramWindow* saved = nullptr;
    TextProgramWindow* fresh = nullptr;
    RichProgramWindow* rich = nullptr;
    ImageProgramWindow* image = nullptr;
    GifFramesWindow* gif = nullptr;

    explicit App(int language) : MainFixture(language)
    {
        InstallVirtualCard();
        card = qvtest::addCard(store(), QStringLiteral("站台"), 64, 16);
        qvtest::setUpVirtualCardFor(store(), card);
        news = qvtest::addProgram(store(), card, 4, 3, RichTextProgram, QStringLiteral("新闻"));
        CommSettings comm = store().commSettings();
        comm.device = kVirtualCardPort;
        comm.rateCode = '7';
        store().setCommSettings(comm);
    }

    TextProgramWindow* newEditor()
    {
        select(main->FindCardNode(card));
        trigger("BtnNew");
        return qobject_cast<TextProgramWindow*>(main->mdiArea()->activeSubWindow()->widget());
    }

    void start()
    {
        qv::Messages::setSilent(true);
        qv::Messages::takeShown();
        main = std::make_unique<MainWindow>(f.store.get());
        services = new AppServices(*main);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QVERIFY(services->link()->isOpen());

        saved = newEditor();
        QVERIFY(saved);
        saved->textEdit->setFocus();
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("欢迎光临 Welcome"));
        QCoreApplication::sendEvent(saved->textEdit, &commit);
        saved->nameEdit->setText(QStringLiteral("欢迎"));
        saved->entryEffectList->setCurrentIndex(3);
        saved->colourList->setCurrentIndex(2);
        saved->sendButton->click(); // saves and sends
        QTRY_COMPARE(main->okCountPane->text(), QStringLiteral("ok: 1"));
        saved->previewButton->click(); // the preview
        fresh = newEditor();
        QVERIFY(fresh && fresh != saved);
        select(main->FindCardNode(card));
        trigger("BtnViewIcons");
        rich = qobject_cast<RichProgramWindow*>(main->mdiArea()->activeSubWindow()->widget());
        QVERIFY(rich);
        rich->documentEdit->setFocus();
        QCoreApplication::sendEvent(rich->documentEdit, &commit);
        rich->saveButton->click(); // saved, so that its node and page nodes are in the tree
        // An image program saved with its settings, and the GIF window.
        select(main->FindCardNode(card));
        trigger("BtnInsertImage");
        image = qobject_cast<ImageProgramWindow*>(main->mdiArea()->activeSubWindow()->widget());
        QVERIFY(image);
        image->entryEffectList->setCurrentIndex(5);
        image->fitList->setCurrentIndex(2);
        QVERIFY(image->Save());
        select(main->FindCardNode(card));
        trigger("BtnGif1");
        gif = qobject_cast<GifFramesWindow*>(main->mdiArea()->activeSubWindow()->widget());
        QVERIFY(gif);

        services->sendDialog()->Fill(card, main->FramesWord());
        CommunicationDialog* commu = services->communicationDialog();
        commu->setProbePorts([] { return QStringList(); });
        QSignalSpy probed(commu, &CommunicationDialog::probeFinished);
        commu->findCard(); // tries the port in use, the virtual card
        QVERIFY(probed.wait(3000));
        QCOMPARE(probed.first().at(0).toBool(), true);
        trigger("BtnInternet");
        trigger("N3");
        // The numbering and deletion dialogs of the program "新闻".
        for (const char* command : {"N28", "N8"}) {
            select(main->FindProgramNode(news));
            trigger(command);
        }
        select(main->FindCardNode(card));
        qvtest::onNextModal([](QDialog* d) {
            auto* pass = qobject_cast<AccessCodeDialog*>(d);
            QVERIFY(pass);
            pass->codeEdit->setText(QStringLiteral("574"));
            pass->okButton->click();
        });
        trigger("N1");
        ScreenParametersDialog* hard = services->screenParametersDialog();
        QVERIFY(hard->isVisible());
        hard->readScreenButton->click(); // the firmware version joins its label
        QTRY_VERIFY(hard->firmwareVersionLabel->text().contains(u'.'));
        hard->accept();
        // The clock dialog with the card's clock read.
        trigger("DateView");
        ClockDialog* time = main->form<ClockDialog>(QStringLiteral("TTimeF"));
        QVERIFY(time && time->isVisible());
        time->readTimeButton->click();
        QTRY_VERIFY(!time->clockDrift->text().isEmpty());
        // The power schedule of the card, and the alarm text after the access code, each sent.
        select(main->FindCardNode(card));
        trigger("Error");
        auto* power = main->form<PowerScheduleDialog>(QStringLiteral("Tautodownf"));
        QVERIFY(power && power->isVisible());
        power->sendButton->click();
        QTRY_VERIFY(!SendButton::isSent(power->sendButton));
        power->accept();
        qvtest::onNextModal([](QDialog* d) {
            auto* pass = qobject_cast<AccessCodeDialog*>(d);
            QVERIFY(pass);
            pass->codeEdit->setText(QStringLiteral("574"));
            pass->okButton->click();
        });
        trigger("Warning");
        auto* alarm = main->form<AlarmTextDialog>(QStringLiteral("TAlarmf"));
        QVERIFY(alarm && alarm->isVisible());
        alarm->sendButton->click();
        QTRY_VERIFY(!alarm->sendState->text().isEmpty());
        alarm->accept();
        // The USB export wizard on its last page, with a stick listed; stays open.
        select(main->FindCardNode(card));
        trigger("U1");
        auto* usb = main->form<UsbExportWizard>(QStringLiteral("Tudiskf"));
        QVERIFY(usb && usb->isVisible());
        usb->setDriveLister([] { return QList<RemovableDrive>{{QStringLiteral("/media/stick"), QStringLiteral("STICK")}}; });
        while (usb->step() < 4)
            usb->nextButton->click();
        usb->detectButton->click();
        QCOMPARE(usb->driveCombo->count(), 1);
        // The brightness dialog with its segments in use, stays open.
        trigger("Reminder");
        auto* light = main->form<BrightnessDialog>(QStringLiteral("Tlightsetf"));
        QVERIFY(light && light->isVisible());
        light->segmentsRadio->click();
        light->segmentOnCheck2->click();
        main->cardTree->clearSelection();
        main->cardTree->setCurrentItem(nullptr);
        trigger("BtnNew"); // no card selected: a hint
        QVERIFY(main->hintBubble->isVisible());
    }

    // Reads every window and lists each text outside `language`'s script.
    void expectAllIn(int language, bool treeBuiltEarlier = false)
    {
        qvtest::ScriptCheck check = qvtest::ScriptCheck::FromTables();
        // What the operator typed, and the counts of the status bar (the same in every language).
        for (const char* typed : {"站台", "新闻", "欢迎光临 Welcome", "欢迎", "/media/stick"})
            check.allow(QString::fromUtf8(typed));
        // File formats are named the same in every language (an image program is named "BMP"),
        // and so is the stick's own label.
        for (const char* word : {"ok", "lose", "LED", "BMP", "JPG", "STICK"})
            check.allowLatin(QString::fromLatin1(word));

        // Qt's own buttons, as a message box of the current language gets them.
        QMessageBox box(QMessageBox::Question, QStringLiteral("quorvex"), UiText("main.clearQuestion", language),
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No, main.get());
        box.setObjectName(QStringLiteral("QtButtons"));
        if (language != 3) {
            QCOMPARE(QtTranslationInUse(), language);
            QVERIFY(box.button(QMessageBox::Yes)->text().front().script() == QChar::Script_Han);
        }

        QStringList faults;
        QHash<QString, int> read;
        for (const qvtest::ShownText& t : qvtest::VisibleTexts::Of(main.get())) {
            ++read[t.window];
            // The tree keeps the page words it was built with until the next start.
            if (treeBuiltEarlier && t.where == u"mtree")
                continue;
            if (const QString bad = check.fault(t.text, language); !bad.isEmpty())
                faults << QStringLiteral("%1/%2: \"%3\" (%4)").arg(t.window, t.where, t.text, bad);
        }
        for (const QString& w : kWindows)
            QVERIFY2(read.value(w) > 0, qPrintable(w + QStringLiteral(" was not read")));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("language %1:\n").arg(language) + faults.join(u'\n')));
    }
};

} // namespace

class TestLanguages : public QObject
{
    Q_OBJECT
private slots:
    void everyWindowSpeaksTheLanguageItStartsIn_data();
    void everyWindowSpeaksTheLanguageItStartsIn();
    void aChangeOfLanguageReachesEveryOpenWindow();
    void onlyFontListsKeepTheirEntriesUnread();
};

void TestLanguages::everyWindowSpeaksTheLanguageItStartsIn_data()
{
    qvtest::addLanguageRows();
}

void TestLanguages::everyWindowSpeaksTheLanguageItStartsIn()
{
    QFETCH(int, language);
    App app(language);
    app.start();
    if (QTest::currentTestFailed())
        return;
    app.expectAllIn(language);
}

void TestLanguages::aChangeOfLanguageReachesEveryOpenWindow()
{
    App app(1);
    app.start();
    if (QTest::currentTestFailed())
        return;
    MainWindow& w = *app.main;
    const QString entryCode = app.saved->entryEffectList->currentData().toString();
    const int savedId = app.saved->programId();

    // The screen parameters keep the version they read, after the label of each language.
    ScreenParametersDialog* hard = app.services->screenParametersDialog();
    const QString version = hard->firmwareVersionLabel->text().section(u' ', -1);
    QVERIFY(version.contains(u'.'));

    for (const auto& [language, item] : {std::pair{2, "N31"}, std::pair{3, "English1"}, std::pair{1, "N29"}}) {
        app.trigger(item);
        QCOMPARE(w.language(), language);
        // The send dialog fills its list each time it opens, with the words of the moment.
        app.services->sendDialog()->Fill(app.card, w.FramesWord());
        app.expectAllIn(language, true);
        if (QTest::currentTestFailed())
            return;

        // The editors keep every choice, now named in the new language, and nothing counts as a
        // change of the program.
        const auto entries = app.store().effects(QStringLiteral("显示方式"), language);
        QCOMPARE(app.saved->entryEffectList->currentData().toString(), entryCode);
        QCOMPARE(app.saved->entryEffectList->currentText(), entries.at(3).name);
        QCOMPARE(app.saved->colourList->currentIndex(), 2);
        QVERIFY(!app.saved->isModified());
        QCOMPARE(app.saved->programId(), savedId);
        QCOMPARE(app.saved->windowTitle(), QStringLiteral("站台-> 欢迎"));
        QCOMPARE(app.saved->SavePrompt(), UiText("editor.savePrompt", language));
        // The program not saved yet takes the new default name.
        QCOMPARE(app.fresh->nameEdit->text(), w.TextProgramWord());
        QCOMPARE(app.fresh->windowTitle(), QStringLiteral("站台->") + w.TextProgramWord());
        QVERIFY(!app.fresh->isModified());
        // The rich-text editor's captions and lists follow, and its program stays unchanged.
        QCOMPARE(app.rich->colourList->currentText(), UiText("editor.red", language));
        QCOMPARE(app.rich->verticalAlignList->currentText(), UiText("rich.center", language));
        QCOMPARE(app.rich->saveButton->text(),
                 app.store().texts(QStringLiteral("RTF"), language, false).value(19));
        QVERIFY(!app.rich->isModified());
        // The image editor's fixed lists are named in the new language and keep their choices.
        QCOMPARE(app.image->entryEffectList->currentIndex(), 5);
        QCOMPARE(app.image->entryEffectList->currentText(), UiText("image.entries", language).split(u'|').at(5));
        QCOMPARE(app.image->fitList->currentText(), UiText("image.fits", language).split(u'|').at(2));
        QCOMPARE(app.image->windowTitle(), QStringLiteral("站台-> BMP"));
        QCOMPARE(app.gif->loadGifButton->text(), UiText("gif.load", language));
        QCOMPARE(hard->firmwareVersionLabel->text(), UiText("hard.firmwareVersion", language).arg(version));
        // The clock dialog says its reading again in the new language.
        auto* time = w.form<ClockDialog>(QStringLiteral("TTimeF"));
        QVERIFY(time->cardClockLabel->text().startsWith(w.keptText(QStringLiteral("ClockLabel")) + u' '));
        QVERIFY(time->clockDrift->text().startsWith(UiText("clock.drift", language).section(u'%', 0, 0)));
        // A default name in the group dialog follows too.
        QCOMPARE(w.newGroupDialog->nameEdit->text(), UiText("group.defaultName", language));
    }
}

// Font family names are passed over only in a font list; any other list's entries, and a font
// list's own tip, are still read.
void TestLanguages::onlyFontListsKeepTheirEntriesUnread()
{
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    auto* plain = new QComboBox(&window);
    plain->setObjectName(QStringLiteral("plain"));
    auto* marked = new QComboBox(&window);
    marked->setObjectName(QStringLiteral("marked"));
    marked->setProperty("fontNames", true);
    marked->setToolTip(QStringLiteral("tip"));
    auto* fonts = new QFontComboBox(&window);
    fonts->setObjectName(QStringLiteral("fonts"));
    for (QComboBox* box : {plain, marked, static_cast<QComboBox*>(fonts)})
        box->addItem(QStringLiteral("宋体"));
    QStringList read;
    for (const qvtest::ShownText& t : qvtest::VisibleTexts::Of(&window))
        read << t.where + u':' + t.text;
    QCOMPARE(read, QStringList({QStringLiteral("plain:宋体"), QStringLiteral("marked:tip")}));
}

QTEST_MAIN(TestLanguages)
#include "test_languages.moc"
