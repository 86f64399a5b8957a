// The main window's commands carry the application's own drawings: one per thing a command does,
// legible at menu and toolbar size on light and dark desktops.
#include "mainformfixture.h"

#include <QAction>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QToolButton>

using namespace qv;
using qvtest::MainFixture;

namespace {

// The resource folder whose every .svg is one of the command drawings checked below.
const QString IconFolder = QStringLiteral(":/icons/actions");

QImage render(const QIcon& icon, int size)
{
    // A device pixel ratio of 1.0 gives exactly size x size pixels on any screen. ARGB32 gives
    // every render the same byte layout, so icons from files and from actions can be compared byte
    // for byte.
    return icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The pixels themselves, to tell drawings apart.
QByteArray pixels(const QImage& image)
{
    // The raw bytes serve as a hash key: two renders of the same size match only if every pixel is
    // identical.
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

// How many pixels of `image`, laid on `background`, stand out from it.
int visiblePixels(const QImage& image, QColor background)
{
    // The image is laid over a solid background, then the pixels that differ enough are counted. A
    // pixel counts if its grey level moves by 60 or more, or its three channel differences add up
    // to 180 or more. On 0xefefef (grey 239), pure red gives 16 + 239 + 239 = 494 and counts.
    QImage canvas(image.size(), QImage::Format_ARGB32);
    canvas.fill(background);
    QPainter(&canvas).drawImage(0, 0, image);
    const int base = qGray(background.rgb());
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const QRgb p = canvas.pixel(x, y);
            const int colour = qAbs(qRed(p) - background.red()) + qAbs(qGreen(p) - background.green()) +
                               qAbs(qBlue(p) - background.blue());
            if (qAbs(qGray(p) - base) >= 60 || colour >= 180)
                ++count;
        }
    return count;
}

} // namespace

class TestCommandIcons : public QObject
{
    Q_OBJECT
private slots:
    void drawingsAreLegibleAndTellApart();
    void everyCommandShowsTheDrawingOfWhatItDoes();
    void editorWindowsAndAlignmentShowOurDrawings();
};

// Every drawing is checked at 16 and 24 px. At least 21 pixels (256 / 12) or 48 pixels (576 / 12)
// must show on both the light and the dark background.
void TestCommandIcons::drawingsAreLegibleAndTellApart()
{
    const QStringList files = QDir(IconFolder).entryList({QStringLiteral("*.svg")}, QDir::Files);
    QVERIFY2(files.size() >= 30, qPrintable(QString::number(files.size())));
    for (int size : {16, 24}) {
        // Reset for each size, so two drawings only clash if they are identical at the same size.
        QHash<QByteArray, QString> seen;
        for (const QString& file : files) {
            const QImage image = render(QIcon(IconFolder + u'/' + file), size);
            QVERIFY2(!image.isNull() && image.size() == QSize(size, size), qPrintable(file));
            // A quarter of the stroke area of the thinnest drawing still has to show on either theme.
            const int least = size * size / 12;
            for (const QColor background : {QColor(0xef, 0xef, 0xef), QColor(0x2b, 0x2b, 0x2b)}) {
                const int visible = visiblePixels(image, background);
                QVERIFY2(visible >= least, qPrintable(QStringLiteral("%1 at %2 px on %3: %4 pixels show")
                                                          .arg(file)
                                                          .arg(size)
                                                          .arg(background.name())
                                                          .arg(visible)));
            }
            QVERIFY2(
                !seen.contains(pixels(image)),
                qPrintable(QStringLiteral("%1 looks like %2 at %3 px").arg(file, seen.value(pixels(image))).arg(size)));
            seen.insert(pixels(image), file);
        }
    }
}

// Each named action the window owns must show one of the drawings, legible on white. A drawing may
// be shared only by the commands listed together in sameDeed. Every drawing in the folder must be
// used by some command.
void TestCommandIcons::everyCommandShowsTheDrawingOfWhatItDoes()
{
    // Commands that do the same thing from different places; every other command stands alone.
    const QList<QStringList> sameDeed = {
        {QStringLiteral("BtnExit"), QStringLiteral("FileExitItem")},
        {QStringLiteral("BtnUtilities"), QStringLiteral("N1"), QStringLiteral("N14")},
        {QStringLiteral("U1"), QStringLiteral("U2")},
        {QStringLiteral("N17"), QStringLiteral("N22"), QStringLiteral("N27")},
    };
    // Maps a command to the first member of its group, or to itself if it is in none. Commands in
    // one group therefore count as a single deed.
    const auto deedOf = [&sameDeed](const QString& name) {
        for (const QStringList& group : sameDeed)
            if (group.contains(name))
                return group.first();
        return name;
    };

    QHash<QByteArray, QString> drawings;
    const QStringList files = QDir(IconFolder).entryList({QStringLiteral("*.svg")}, QDir::Files);
    for (const QString& file : files)
        drawings.insert(pixels(render(QIcon(IconFolder + u'/' + file), 24)), file);

    MainFixture m;
    MainWindow& w = m.showWithServices();
    QHash<QString, QString> fileOf;     // command -> drawing
    QHash<QString, QString> deedOfFile; // drawing -> the deed it stands for
    // Only actions whose parent is the window itself are checked, and unnamed ones are skipped.
    for (QAction* a : w.findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        const QString name = a->objectName();
        if (name.isEmpty())
            continue;
        QVERIFY2(!a->icon().isNull(), qPrintable(name));
        for (int size : {16, 24}) {
            const QImage image = render(a->icon(), size);
            QVERIFY2(visiblePixels(image, Qt::white) >= size * size / 12, qPrintable(name));
        }
        const QString file = drawings.value(pixels(render(a->icon(), 24)));
        QVERIFY2(!file.isEmpty(), qPrintable(name + QStringLiteral(" shows no drawing of ours")));
        fileOf.insert(name, file);
        const QString deed = deedOf(name);
        // For a drawing seen for the first time, this returns the current deed, so the check
        // passes. A later command with a different deed then fails.
        const QString earlier = deedOfFile.value(file, deed);
        QVERIFY2(earlier == deed, qPrintable(QStringLiteral("%1 shares %2 with %3").arg(name, file, earlier)));
        deedOfFile.insert(file, deed);
    }
    // Makes sure the loop found the window's commands at all, instead of passing over an empty
    // list.
    QVERIFY(fileOf.contains(QStringLiteral("BtnFinish")) && fileOf.contains(QStringLiteral("N8")));
    for (const QStringList& group : sameDeed)
        for (const QString& name : group)
            QVERIFY2(fileOf.value(name) == fileOf.value(group.first()), qPrintable(name));
    // No drawing lies unused, none is missing.
    const QStringList used = QSet<QString>(fileOf.cbegin(), fileOf.cend()).values();
    // The set of drawings in use equals the set of files, so an extra or missing file fails here.
    QCOMPARE(QSet<QString>(used.cbegin(), used.cend()), QSet<QString>(files.cbegin(), files.cend()));
}

void TestCommandIcons::editorWindowsAndAlignmentShowOurDrawings()
{
    MainFixture m;
    const int card = qvtest::addCard(m.store(), QStringLiteral("站台"));
    MainWindow& w = m.showWithServices();
    // Every program window carries the drawing of the command that opens it.
    for (const char* opener : {"BtnNew", "BtnViewIcons", "BtnInsertImage", "BtnGif1"}) {
        // The card is selected again before every opener.
        m.select(w.FindCardNode(card));
        m.trigger(opener);
        QMdiSubWindow* sub = w.mdiArea()->activeSubWindow();
        QVERIFY2(sub, opener);
        QCOMPARE(pixels(render(sub->windowIcon(), 16)),
                 pixels(render(w.command(QString::fromLatin1(opener))->icon(), 16)));
    }
    // Four sub-windows remain open, so each opener made its own window.
    QCOMPARE(w.mdiArea()->subWindowList().size(), 4);

    // The rich-text window's alignment buttons: four drawings of ours, legible and told apart.
    const QString folder = QStringLiteral(":/icons/editor");
    QHash<QByteArray, QString> drawings;
    for (const QString& file : QDir(folder).entryList({QStringLiteral("*.svg")}, QDir::Files))
        drawings.insert(pixels(render(QIcon(folder + u'/' + file), 16)), file);
    // QMdiArea lists sub-windows in creation order by default, so index 1 is the window opened by
    // "BtnViewIcons", the rich-text editor.
    QWidget* rich = w.mdiArea()->subWindowList().at(1)->widget();
    QSet<QString> shown;
    for (const char* name : {"RzToolButton6", "RzToolButton7", "RzToolButton8", "RzToolButton9"}) {
        auto* button = rich->findChild<QToolButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        const QImage image = render(button->icon(), 16);
        const QString file = drawings.value(pixels(image));
        QVERIFY2(!file.isEmpty(), qPrintable(QStringLiteral("%1 shows no drawing of ours").arg(QLatin1String(name))));
        for (const QColor background : {QColor(0xef, 0xef, 0xef), QColor(0x2b, 0x2b, 0x2b)})
            QVERIFY2(visiblePixels(image, background) >= 16 * 16 / 12, name);
        shown.insert(file);
    }
    // Four different files, so no two alignment buttons show the same drawing.
    QCOMPARE(shown.size(), 4);
}

QTEST_MAIN(TestCommandIcons)
#include "test_commandicons.moc"
