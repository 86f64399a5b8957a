// Every dialog and editor fits the main window as it first opens, in each of the three languages,
// and no control is pushed out of sight or cut short.
#include "admin/ui/alarmdialog.h"
#include "admin/ui/brightnessdialog.h"
#include "admin/ui/clockdialog.h"
#include "admin/ui/screenparametersdialog.h"
#include "admin/ui/powerdialog.h"
#include "admin/ui/usbwizard.h"
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/settingsdialogs.h"
#include "editors/ui/gifeditor.h"
#include "editors/ui/imageeditor.h"
#include "editors/ui/richeditor.h"
#include "editors/ui/texteditor.h"
#include "encode/ui/previewform.h"
#include "mainformfixture.h"
#include "support/languagerows.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimeEdit>

using namespace qv;

namespace {

struct Session : qvtest::MainFixture
{
    int card = -1;
    Session() { card = qvtest::addCard(store(), QStringLiteral("站台"), 128, 32); }

    MainWindow& start(int language = 1) { return showWithServices(language); }
    TextProgramWindow* newEditor()
    {
        select(main->FindCardNode(card));
        trigger("BtnNew");
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        return sub ? qobject_cast<TextProgramWindow*>(sub->widget()) : nullptr;
    }
    RichProgramWindow* newRichEditor()
    {
        select(main->FindCardNode(card));
        trigger("BtnViewIcons");
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        return sub ? qobject_cast<RichProgramWindow*>(sub->widget()) : nullptr;
    }
    template <typename Editor> Editor* open(const char* command)
    {
        select(main->FindCardNode(card));
        trigger(command);
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        return sub ? qobject_cast<Editor*>(sub->widget()) : nullptr;
    }
};

// The windows the main window owns that the operator brings up over it.
QList<QWidget*> ownedWindows(MainWindow& w)
{
    QList<QWidget*> out;
    for (QWidget* child : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && (qobject_cast<QDialog*>(child) || qobject_cast<PreviewWindow*>(child)))
            out.append(child);
    return out;
}

QString describe(const QWidget* w)
{
    return QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
}

// The controls an operator works with: every visible named label, button, list, number and text.
QList<QWidget*> controlsOf(QWidget* editor)
{
    QList<QWidget*> out;
    for (QWidget* c : editor->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c) ||
                             qobject_cast<QComboBox*>(c) || qobject_cast<QSpinBox*>(c) || qobject_cast<QTextEdit*>(c);
        if (control && !c->objectName().isEmpty() && c->isVisibleTo(editor))
            out.append(c);
    }
    return out;
}

// No control narrower or lower than it needs to show its text.
void verifyNothingCut(QWidget* editor)
{
    for (QWidget* c : controlsOf(editor)) {
        const QSize need =
            qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c) ? c->sizeHint() : c->minimumSizeHint();
        QVERIFY2(c->width() >= need.width() && c->height() >= need.height(),
                 qPrintable(QStringLiteral("%1 is %2x%3, needs %4x%5")
                                .arg(c->objectName())
                                .arg(c->width())
                                .arg(c->height())
                                .arg(need.width())
                                .arg(need.height())));
    }
}

// Every control lies inside `area` (a widget it is drawn within).
void verifyAllWithin(QWidget* editor, QWidget* area)
{
    for (QWidget* c : controlsOf(editor)) {
        const QRect at(c->mapTo(area->window(), QPoint()) - area->mapTo(area->window(), QPoint()), c->size());
        QVERIFY2(area->rect().contains(at), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 is outside %6x%7")
                                                           .arg(c->objectName())
                                                           .arg(at.x())
                                                           .arg(at.y())
                                                           .arg(at.width())
                                                           .arg(at.height())
                                                           .arg(area->width())
                                                           .arg(area->height())));
    }
}

// The window opened at no larger than the main window's working area.
void verifyFitsMainWindow(QMainWindow& main, const QWidget* d)
{
    const QSize central = main.centralWidget()->size();
    QVERIFY2(d->width() <= central.width() && d->height() <= central.height(),
             qPrintable(QStringLiteral("%1: %2x%3 in %4x%5")
                            .arg(d->objectName())
                            .arg(d->width())
                            .arg(d->height())
                            .arg(central.width())
                            .arg(central.height())));
}

} // namespace

class TestWindowFit : public QObject
{
    Q_OBJECT
private slots:
    void languages_data();
    void dialogsFitTheMainWindow_data() { languages_data(); }
    void dialogsFitTheMainWindow();
    void textEditorShowsEveryControl_data() { languages_data(); }
    void textEditorShowsEveryControl();
    void textEditorReflowsAtAnySize_data() { languages_data(); }
    void textEditorReflowsAtAnySize();
    void richEditorShowsEveryControl_data() { languages_data(); }
    void richEditorShowsEveryControl();
    void richEditorReflowsAtAnySize_data() { languages_data(); }
    void richEditorReflowsAtAnySize();
    void imageWindowsShowEveryControl_data();
    void imageWindowsShowEveryControl();
    void imageWindowsReflowAtAnySize_data() { imageWindowsShowEveryControl_data(); }
    void imageWindowsReflowAtAnySize();
    void programDialogsOpenWhole_data() { languages_data(); }
    void programDialogsOpenWhole();
    void screenParamsOpenWhole_data() { languages_data(); }
    void screenParamsOpenWhole();
    void brightnessOpensWhole_data() { languages_data(); }
    void brightnessOpensWhole();
    void powerAndAlarmOpenWhole_data() { languages_data(); }
    void powerAndAlarmOpenWhole();
    void clockOpensWhole_data() { languages_data(); }
    void clockOpensWhole();
    void usbWizardOpensWhole_data() { languages_data(); }
    void usbWizardOpensWhole();
};

void TestWindowFit::languages_data()
{
    qvtest::addLanguageRows();
}

void TestWindowFit::dialogsFitTheMainWindow()
{
    QFETCH(int, language);
    Session s;
    MainWindow& w = s.start(language);
    const QSize central = w.centralWidget()->size();
    QCOMPARE(w.size(), QSize(927, 612));
    const QList<QWidget*> windows = ownedWindows(w);
    QVERIFY(windows.size() >= 10);
    for (QWidget* d : windows) {
        const QSize need = d->minimumSizeHint().expandedTo(d->minimumSize());
        QVERIFY2(need.width() <= central.width() && need.height() <= central.height(),
                 qPrintable(QStringLiteral("%1 needs %2x%3, the main window has %4x%5")
                                .arg(describe(d))
                                .arg(need.width())
                                .arg(need.height())
                                .arg(central.width())
                                .arg(central.height())));
    }
    // A box as small as the About box is still as wide as its title and the title bar's buttons.
    const QFont bold = [&] {
        QFont f = w.aboutDialog->font();
        f.setBold(true);
        return f;
    }();
    const int title = QFontMetrics(bold).horizontalAdvance(w.aboutDialog->windowTitle());
    const int box = w.aboutDialog->minimumSizeHint().expandedTo(w.aboutDialog->minimumSize()).width();
    QVERIFY2(box >= title + 4 * 24, qPrintable(QStringLiteral("title %1 px, box %2 px").arg(title).arg(box)));
}

// The editor opens inside the main window with every control in view and whole, and maximised
// still shows them whole.
static void verifyEditorOpensWhole(MainWindow& w, QWidget* e, int controls = 20)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget());
    QWidget* area = w.mdiArea()->viewport();
    const QSize need = sub->minimumSizeHint().expandedTo(sub->minimumSize());
    QVERIFY2(need.width() <= area->width() && need.height() <= area->height(),
             qPrintable(QStringLiteral("the editor needs %1x%2 of %3x%4")
                            .arg(need.width())
                            .arg(need.height())
                            .arg(area->width())
                            .arg(area->height())));
    QVERIFY2(area->rect().contains(sub->geometry()), "the editor opens inside the main window");
    QVERIFY(controlsOf(e).size() >= controls);
    QTest::qWait(50); // the layouts settle as the event loop runs
    // Every control in view as it opens: nothing beyond the window's edge, nothing to scroll to.
    verifyAllWithin(e, area);
    verifyAllWithin(e, e->findChild<QScrollArea*>(QStringLiteral("settingsScroll"))->viewport());
    verifyNothingCut(e);

    // Maximised, the settings spread out and still show whole.
    sub->showMaximized();
    QTRY_COMPARE(sub->size(), area->size());
    verifyAllWithin(e, area);
    verifyNothingCut(e);
}

void TestWindowFit::textEditorShowsEveryControl()
{
    QFETCH(int, language);
    Session s;
    MainWindow& w = s.start(language);
    TextProgramWindow* e = s.newEditor();
    QVERIFY(e);
    verifyEditorOpensWhole(w, e);
}

void TestWindowFit::richEditorShowsEveryControl()
{
    QFETCH(int, language);
    Session s;
    MainWindow& w = s.start(language);
    RichProgramWindow* e = s.newRichEditor();
    QVERIFY(e);
    verifyEditorOpensWhole(w, e);
}

// Narrower than a label and its list: the controls keep their size and the window scrolls.
static void verifyEditorReflows(QWidget* e)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget());
    auto* scroll = e->findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
    for (const QSize size : {QSize(420, 300), QSize(260, 200), QSize(160, 120)}) {
        sub->resize(size);
        QTRY_VERIFY(!scroll->widget()->geometry().isEmpty());
        QCoreApplication::processEvents();
        verifyNothingCut(e);
        verifyAllWithin(e, scroll->widget());
        const bool scrolls = scroll->verticalScrollBar()->maximum() > 0 || scroll->horizontalScrollBar()->maximum() > 0;
        QVERIFY2(scrolls, qPrintable(QStringLiteral("at %1x%2 nothing scrolls").arg(size.width()).arg(size.height())));
    }
}

void TestWindowFit::textEditorReflowsAtAnySize()
{
    QFETCH(int, language);
    Session s;
    s.start(language);
    TextProgramWindow* e = s.newEditor();
    QVERIFY(e);
    verifyEditorReflows(e);
}

void TestWindowFit::richEditorReflowsAtAnySize()
{
    QFETCH(int, language);
    Session s;
    s.start(language);
    RichProgramWindow* e = s.newRichEditor();
    QVERIFY(e);
    verifyEditorReflows(e);
}

// The image editor and the GIF window (which has fewer settings), in each language.
void TestWindowFit::imageWindowsShowEveryControl_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("gif");
    for (int language : {1, 2, 3}) {
        QTest::addRow("image %d", language) << language << false;
        QTest::addRow("gif %d", language) << language << true;
    }
}

void TestWindowFit::imageWindowsShowEveryControl()
{
    QFETCH(int, language);
    QFETCH(bool, gif);
    Session s;
    MainWindow& w = s.start(language);
    QWidget* e = gif ? static_cast<QWidget*>(s.open<GifFramesWindow>("BtnGif1")) : s.open<ImageProgramWindow>("BtnInsertImage");
    QVERIFY(e);
    verifyEditorOpensWhole(w, e, gif ? 16 : 20);
}

void TestWindowFit::imageWindowsReflowAtAnySize()
{
    QFETCH(int, language);
    QFETCH(bool, gif);
    Session s;
    s.start(language);
    QWidget* e = gif ? static_cast<QWidget*>(s.open<GifFramesWindow>("BtnGif1")) : s.open<ImageProgramWindow>("BtnInsertImage");
    QVERIFY(e);
    verifyEditorReflows(e);
}

// The numbering and deletion dialogs, opened from a program's pop-up menu at their first size.
void TestWindowFit::programDialogsOpenWhole()
{
    QFETCH(int, language);
    Session s;
    const int program = qvtest::addProgram(s.store(), s.card, 4, 3, RichTextProgram, QStringLiteral("新闻"));
    MainWindow& w = s.start(language);
    for (const char* command : {"N28", "N8"}) {
        s.select(w.FindProgramNode(program));
        s.trigger(command);
    }
    for (const char* name : {"Tsetidf", "Tdelmsgf"}) {
        auto* d = w.form<QDialog>(QString::fromLatin1(name));
        QVERIFY2(d && d->isVisible(), name);
        QVERIFY(ownedWindows(w).contains(d));
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QVERIFY(controlsOf(d).size() >= 7);
        verifyAllWithin(d, d);
        verifyNothingCut(d);
    }
}

// The screen-parameter dialog opens at its first size with every control of each page in view and
// whole, inside the main window.
void TestWindowFit::screenParamsOpenWhole()
{
    QFETCH(int, language);
    Session s;
    MainWindow& w = s.start(language);
    auto* d = w.form<ScreenParametersDialog>(QStringLiteral("Thardsetf"));
    QVERIFY(d);
    d->openFor(s.card, QStringLiteral("站台"));
    QVERIFY(QTest::qWaitForWindowExposed(d));
    verifyFitsMainWindow(w, d);
    if (QTest::currentTestFailed())
        return;
    for (int page = 0; page < d->pageTabs->count(); ++page) {
        d->pageTabs->setCurrentIndex(page);
        QTest::qWait(20);
        QVERIFY(controlsOf(d).size() >= 10);
        verifyAllWithin(d, d);
        verifyNothingCut(d);
        if (QTest::currentTestFailed())
            return;
    }
    d->reject();
}

// The brightness dialog, opened from the toolbar at its first size, with its segments in use.
void TestWindowFit::brightnessOpensWhole()
{
    QFETCH(int, language);
    Session s;
    MainWindow& w = s.start(language);
    s.trigger("Reminder");
    auto* d = w.form<BrightnessDialog>(QStringLiteral("Tlightsetf"));
    QVERIFY(d && d->isVisible());
    QVERIFY(ownedWindows(w).contains(d));
    QVERIFY(QTest::qWaitForWindowExposed(d));
    d->segmentsRadio->click();
    d->segmentOnCheck1->click();
    QTest::qWait(20);
    verifyFitsMainWindow(w, d);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(controlsOf(d).size() >= 17);
    verifyAllWithin(d, d);
    verifyNothingCut(d);
    // The time pickers and the level bars, which the walk above does not take, show whole too.
    for (QWidget* c : d->findChildren<QWidget*>()) {
        if (!qobject_cast<QTimeEdit*>(c) && !qobject_cast<QSlider*>(c))
            continue;
        const QSize need = c->minimumSizeHint();
        QVERIFY2(c->width() >= need.width() && c->height() >= need.height(), qPrintable(c->objectName()));
        QVERIFY2(d->rect().contains(QRect(c->mapTo(d, QPoint()), c->size())), qPrintable(c->objectName()));
    }
    d->close();
}

// The power-schedule and alarm-text dialogs open at their first size with every control in view
// and whole, inside the main window.
void TestWindowFit::powerAndAlarmOpenWhole()
{
    QFETCH(int, language);
    Session s;
    MainWindow& w = s.start(language);
    auto* power = w.form<PowerScheduleDialog>(QStringLiteral("Tautodownf"));
    auto* alarm = w.form<AlarmTextDialog>(QStringLiteral("TAlarmf"));
    QVERIFY(power && alarm);
    power->openFor(s.card, QStringLiteral("站台"));
    alarm->openDialog();
    for (QDialog* d : {static_cast<QDialog*>(power), static_cast<QDialog*>(alarm)}) {
        QVERIFY(ownedWindows(w).contains(d));
        QVERIFY(QTest::qWaitForWindowExposed(d));
        verifyFitsMainWindow(w, d);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(controlsOf(d).size() >= 6);
        verifyAllWithin(d, d);
        verifyNothingCut(d);
        d->reject();
    }
}

// The clock dialog opens from the toolbar at its first size with every control in view and whole,
// inside the main window, with a reading shown and with the clock display switched off.
void TestWindowFit::clockOpensWhole()
{
    QFETCH(int, language);
    Session s;
    MainWindow& w = s.start(language);
    s.trigger("DateView");
    auto* d = w.form<ClockDialog>(QStringLiteral("TTimeF"));
    QVERIFY(d && d->isVisible());
    QVERIFY(ownedWindows(w).contains(d));
    QVERIFY(QTest::qWaitForWindowExposed(d));
    verifyFitsMainWindow(w, d);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(controlsOf(d).size() >= 20);
    verifyAllWithin(d, d);
    verifyNothingCut(d);
    // The longest reading and drift the dialog says still fit.
    d->cardClockLabel->setText(ClockText(ClockReading{2024, 12, 31, 23, 59, 59, 4}, language,
                                   w.keptText(QStringLiteral("ClockLabel")),
                                   w.keptText(QStringLiteral("WeekdayLabel"))));
    d->clockDrift->setText(ClockDriftText(-(3600 * 23 + 59 * 60), language));
    d->clockShownCombo->setCurrentIndex(1);
    QTest::qWait(20);
    verifyAllWithin(d, d);
    verifyNothingCut(d);
    d->close();
}

// The USB export wizard, opened from the file menu at its first size: each of its five pages has
// every control in view and whole, inside the main window.
void TestWindowFit::usbWizardOpensWhole()
{
    QFETCH(int, language);
    Session s;
    MainWindow& w = s.start(language);
    s.select(w.FindCardNode(s.card));
    s.trigger("U1");
    auto* d = w.form<UsbExportWizard>(QStringLiteral("Tudiskf"));
    QVERIFY(d && d->isVisible());
    QVERIFY(ownedWindows(w).contains(d));
    QVERIFY(QTest::qWaitForWindowExposed(d));
    verifyFitsMainWindow(w, d);
    if (QTest::currentTestFailed())
        return;
    for (int page = 0; page < 5; ++page) {
        QCOMPARE(d->step(), page);
        QTest::qWait(20);
        QVERIFY(controlsOf(d).size() >= 5);
        verifyAllWithin(d, d);
        verifyNothingCut(d);
        if (QTest::currentTestFailed())
            return;
        d->nextButton->click();
    }
    d->close();
}

QTEST_MAIN(TestWindowFit)
#include "test_windowfit.moc"
