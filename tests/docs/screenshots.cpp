// Takes the user guide's pictures: the real windows, at their first size, in each of the three
// languages, on a fresh store with one card and the built-in virtual card. Run by `make
// screenshots`; writes OUTDIR/<language>/<window>.png. Not a test: it stops at the first window
// that does not come up, and says which.
#include "admin/ui/alarmdialog.h"
#include "admin/ui/brightnessdialog.h"
#include "admin/ui/clockdialog.h"
#include "admin/ui/screenparametersdialog.h"
#include "admin/ui/powerdialog.h"
#include "admin/ui/usbwizard.h"
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "card/ui/virtualscreen.h"
#include "card/virtualcardtransport.h"
#include "editors/ui/richeditor.h"
#include "editors/ui/texteditor.h"
#include "encode/ui/previewform.h"
#include "link/link.h"
#include "link/ui/sendallform.h"
#include "link/ui/communicationdialog.h"
#include "link/ui/terminalwindow.h"
#include "store/storetypes.h"

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTextStream>

#include <cstdlib>

using namespace qv;

namespace {

// Reports on stderr and exits with status 1 at once, without returning to the caller.
[[noreturn]] void fail(const QString& what)
{
    QTextStream(stderr) << "screenshots: " << what << "\n";
    std::exit(1);
}

// Waits a fixed 150 ms while events are processed, so pending layout and painting finish before a
// grab.
void settle()
{
    QTest::qWait(150);
}

struct Shots
{
    QDir out;
    // A null or hidden widget ends the run, naming the picture it was meant for. Each picture is
    // saved as <name>.png in the language's folder.
    void take(QWidget* w, const char* name)
    {
        if (!w || !w->isVisible())
            fail(QStringLiteral("%1 is not shown").arg(QString::fromLatin1(name)));
        settle();
        if (!w->grab().save(out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"))))
            fail(QStringLiteral("cannot write %1").arg(out.filePath(QString::fromLatin1(name))));
    }
};

// Delivers the whole string as one committed input-method text to the focused editor, instead of
// key by key.
void type(QWidget* editor, const QString& text)
{
    editor->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(editor, &commit);
}

void shootLanguage(int language, const QString& folder)
{
    // Each language gets its own fixture, so every set of pictures starts from a fresh store.
    qvtest::MainFixture fx(language);
    InstallVirtualCard();
    const int card = qvtest::addCard(fx.store(), QStringLiteral("站台"), 128, 32);
    CommSettings comm = fx.store().commSettings();
    // Sends go to the virtual card's port, so pressing send in the editors has a card to answer.
    comm.device = kVirtualCardPort;
    comm.rateCode = '7';
    fx.store().setCommSettings(comm);
    Messages::setSilent(true);
    fx.main = std::make_unique<MainWindow>(fx.f.store.get());
    auto* services = new AppServices(*fx.main);
    fx.main->show();
    // The run stops unless the main window is exposed and the link reached the virtual card.
    if (!QTest::qWaitForWindowExposed(fx.main.get()) || !services->link()->isOpen())
        fail(QStringLiteral("the main window or the virtual card did not open"));
    MainWindow& w = *fx.main;
    Shots shots{QDir(folder)};

    // The card's screen parameters go to the virtual card first, as the guide tells the operator.
    ScreenParametersDialog* hard = services->screenParametersDialog();
    hard->openFor(card, QStringLiteral("站台"));
    shots.take(hard, "screen-parameters");
    // The command tab is shown for its own picture, then the first tab is selected again before
    // the parameters are sent.
    hard->pageTabs->setCurrentIndex(1);
    shots.take(hard, "screen-commands");
    hard->pageTabs->setCurrentIndex(0);
    hard->sendScreenClicked();
    settle();
    hard->accept();

    // A text program, saved and sent, and its preview.
    fx.select(w.FindCardNode(card));
    fx.trigger("BtnNew");
    auto* text = qobject_cast<TextProgramWindow*>(w.mdiArea()->activeSubWindow()->widget());
    if (!text)
        fail(QStringLiteral("no text editor"));
    type(text->textEdit, QStringLiteral("欢迎光临 Welcome 营业时间 9:00-21:00"));
    text->sendButton->click();
    // The longer wait gives the send time to finish before the editor is photographed.
    QTest::qWait(1500);
    shots.take(w.mdiArea()->activeSubWindow(), "text-editor");
    text->previewButton->click();
    shots.take(services->preview(), "preview");
    services->preview()->close();

    // A rich-text program.
    fx.select(w.FindCardNode(card));
    fx.trigger("BtnViewIcons");
    auto* rich = qobject_cast<RichProgramWindow*>(w.mdiArea()->activeSubWindow()->widget());
    if (!rich)
        fail(QStringLiteral("no rich-text editor"));
    type(rich->documentEdit, QStringLiteral("Platform 3  G71 08:15"));
    rich->saveButton->click();
    shots.take(w.mdiArea()->activeSubWindow(), "rich-text-editor");

    // A picture program, as it opens.
    fx.select(w.FindCardNode(card));
    fx.trigger("BtnInsertImage");
    shots.take(w.mdiArea()->activeSubWindow(), "picture-editor");
    fx.select(w.FindCardNode(card));
    fx.trigger("BtnGif1");
    shots.take(w.mdiArea()->activeSubWindow(), "gif-window");
    // The main window is taken after the editors, so their sub-windows appear in the picture.
    shots.take(&w, "main-window");

    services->sendDialog()->Fill(card, w.FramesWord());
    services->sendDialog()->show();
    shots.take(services->sendDialog(), "send-all");
    services->sendDialog()->hide();
    services->communicationDialog()->show();
    shots.take(services->communicationDialog(), "communication");
    services->communicationDialog()->hide();

    fx.trigger("Reminder");
    shots.take(w.form<BrightnessDialog>(QStringLiteral("Tlightsetf")), "brightness");
    w.form<BrightnessDialog>(QStringLiteral("Tlightsetf"))->close();
    fx.select(w.FindCardNode(card));
    fx.trigger("Error");
    shots.take(w.form<PowerScheduleDialog>(QStringLiteral("Tautodownf")), "power-schedule");
    w.form<PowerScheduleDialog>(QStringLiteral("Tautodownf"))->reject();
    fx.trigger("DateView");
    auto* clock = w.form<ClockDialog>(QStringLiteral("TTimeF"));
    // A missing clock dialog is not called, but take() then stops the run naming it before close()
    // is reached. The alarm and USB wizard pictures work the same way.
    if (clock)
        clock->readTimeClicked();
    QTest::qWait(500);
    shots.take(clock, "clock");
    clock->close();

    auto* alarm = w.form<AlarmTextDialog>(QStringLiteral("TAlarmf"));
    if (alarm)
        alarm->openDialog();
    shots.take(alarm, "alarm-text");
    alarm->reject();
    fx.trigger("BtnInternet");
    shots.take(services->terminal(), "terminal");
    services->terminal()->hide();

    fx.select(w.FindCardNode(card));
    fx.trigger("U1");
    auto* usb = w.form<UsbExportWizard>(QStringLiteral("Tudiskf"));
    shots.take(usb, "usb-wizard-parameters");
    // The wizard is advanced with its next button until it reaches step 4, the page for the second
    // picture.
    while (usb && usb->step() < 4)
        usb->nextButton->click();
    shots.take(usb, "usb-wizard-programs");
    usb->close();

    services->showVirtualScreen();
    QTest::qWait(1000);
    shots.take(services->virtualScreen(), "virtual-display");
}

} // namespace

int main(int argc, char* argv[])
{
    // Set before QApplication is built, so every window renders offscreen without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: quorvex-screenshots OUTDIR\n";
        return 2;
    }
    // The tool's language numbers, each paired with the folder its pictures go to.
    const std::pair<int, const char*> languages[] = {{1, "zh_CN"}, {2, "zh_TW"}, {3, "en"}};
    for (const auto& [language, name] : languages) {
        const QString folder = QDir(args[1]).filePath(QString::fromLatin1(name));
        if (!QDir().mkpath(folder))
            fail(QStringLiteral("cannot make %1").arg(folder));
        shootLanguage(language, folder);
        // Each finished folder is printed on stdout as soon as its pictures are written.
        QTextStream(stdout) << folder << "\n";
    }
    return 0;
}
