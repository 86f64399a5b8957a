/*
 * Shows the virtual card's LED picture live in a widget. A LedPlayer owned by the window turns the
 * card's state into an image, and each imageChanged schedules a repaint. paintEvent then draws
 * every pixel of that image as a dot whose side dotSize fits to the window. On the first show,
 * showBeside sizes and places the window with PlaceBeside, using sizeHint and the minimum dot. The
 * context-menu action loads an export file into the card, and any problem is reported in the
 * window's language.
 */
#include "virtualscreen.h"

#include "admin/exportfile.h"
#include "card/ledplayer.h"
#include "card/ledrenderer.h"
#include "card/virtualcard.h"
#include "editors/userfiles.h"
#include "encode/blocklayout.h"
#include "store/uitext.h"
#include "ui/messages.h"

#include <QAction>
#include <QPainter>
#include <QScreen>

namespace qv {

namespace {
// kMinDot is the smallest cell side any window size produces. kPreferredDot is used for an empty
// picture and is the largest side a starting size asks for.
constexpr int kMinDot = 3;
constexpr int kPreferredDot = 6;
} // namespace

// Example: with an anchor whose right edge is at 799 on an available area of 1920 x 1080 at the
// origin, roomRight is 1120. A preferred 1600 x 800 then gets width 1120 and height 800 * 1120 /
// 1600 = 560, placed from x 800.
QRect PlaceBeside(const QRect& anchor, const QSize& preferred, const QSize& minimum, const QRect& available)
{
    const QSize size = preferred.boundedTo(available.size());
    const QSize least = minimum.boundedTo(size);
    // A narrower window keeps the panel's proportions, so its dots shrink rather than leaving bands.
    const auto sized = [&](int width) {
        // A zero preferred width would divide by zero, so the height then stays as bounded; the
        // 64-bit product keeps large sizes from overflowing.
        const int height = size.width() > 0 ? int(qint64(size.height()) * width / size.width()) : size.height();
        return QSize(width, qBound(least.height(), height, size.height()));
    };
    // bottom() + 1 is one past the last row, so the largest top still keeps the whole height
    // inside the area. This cannot undercut the lower bound because size was already bounded to
    // the available size.
    const auto clampedTop = [&](int top, int height) {
        return qBound(available.top(), top, available.bottom() + 1 - height);
    };
    const int roomRight = available.right() - anchor.right();
    const int roomLeft = anchor.left() - available.left();
    if (roomRight >= least.width()) {
        const QSize s = sized(qMin(size.width(), roomRight));
        return QRect(QPoint(anchor.right() + 1, clampedTop(anchor.top(), s.height())), s);
    }
    if (roomLeft >= least.width()) {
        const QSize s = sized(qMin(size.width(), roomLeft));
        return QRect(QPoint(anchor.left() - s.width(), clampedTop(anchor.top(), s.height())), s);
    }
    // This is reached only when neither side has room for the minimum width. The full bounded size
    // is centred on the anchor and pushed back inside the area on both axes.
    const int left = qBound(available.left(), anchor.left() + (anchor.width() - size.width()) / 2,
                            available.right() + 1 - size.width());
    return QRect(QPoint(left, clampedTop(anchor.top() + (anchor.height() - size.height()) / 2, size.height())), size);
}

VirtualScreenWindow::VirtualScreenWindow(VirtualCard* card, QWidget* parent)
    : QWidget(parent), m_card(card), m_player(new LedPlayer(card, this))
{
    setObjectName(QStringLiteral("TVirtualScreen"));
    // The action must exist before setLanguage, which sets its text.
    loadExportAction = new QAction(this);
    loadExportAction->setObjectName(QStringLiteral("loadExport"));
    addAction(loadExportAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(loadExportAction, &QAction::triggered, this, &VirtualScreenWindow::chooseExportFile);
    setLanguage(1);
    // paintEvent fills the whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // qOverload picks the argument-less update, since QWidget::update is overloaded.
    connect(m_player, &LedPlayer::imageChanged, this, qOverload<>(&QWidget::update));
}

void VirtualScreenWindow::setLanguage(int language)
{
    m_language = language;
    setWindowTitle(UiText("main.virtualDisplay", language));
    loadExportAction->setText(UiText("card.loadExport", language));
    setToolTip(UiText("card.menuHint", language));
}

void VirtualScreenWindow::chooseExportFile()
{
    const QString path = Messages::openFileName(this, UiText("card.loadExportCaption", m_language),
                                                UiText("card.exportFilter", m_language));
    if (!path.isEmpty())
        loadExportFile(path);
}

bool VirtualScreenWindow::loadExportFile(const QString& path)
{
    QByteArray bytes;
    FileProblem problem;
    // No export is larger than its header and as many records as it can count, a block each.
    if (!ReadUserFile(path, kExportHeaderSize + kMaxExportRecords * qint64(kBlockSize), &bytes, &problem)) {
        Messages::warning(this, DescribeFileProblem(problem, m_language));
        return false;
    }
    QString why;
    if (!m_card->loadExport(bytes, &why)) {
        Messages::warning(this, UiText("card.notAnExport", m_language).arg(path, why));
        return false;
    }
    return true;
}

int VirtualScreenWindow::dotSize() const
{
    const QImage image = m_player->image();
    if (image.isNull())
        return kPreferredDot;
    // This is the largest whole cell that fits both ways. For example, a 500 x 200 window over a
    // 64 x 32 image gives min(7, 6) = 6. When even 3 does not fit, the picture is larger than the
    // window and its centred origin goes negative, so the edges are cut off.
    return qMax(kMinDot, qMin(width() / qMax(1, image.width()), height() / qMax(1, image.height())));
}

QSize VirtualScreenWindow::sizeHint() const
{
    const QImage image = m_player->image();
    // Large panels start smaller so the window fits a screen; the dots stay visible.
    const int dot = qMax(kMinDot, qMin(kPreferredDot, 1600 / qMax(1, image.width())));
    // For example, a 64-wide image gets min(6, 25) = 6 and a hint of 384 x 192. A 1024-wide image
    // gets 1600 / 1024 = 1, raised to 3. An empty image gives 0 x 0.
    return QSize(image.width() * dot, image.height() * dot);
}

void VirtualScreenWindow::showBeside(QWidget* anchor)
{
    QScreen* screen = anchor ? anchor->screen() : nullptr;
    // Placing happens only for a hidden window on a known screen; without an anchor the window is
    // simply shown.
    if (!isVisible() && screen) {
        // The frame is known once the window has been shown; before that, expect the one the
        // window manager gave the anchor.
        const auto margins = [](const QWidget* w) {
            const QRect inner = w->geometry();
            const QRect outer = w->frameGeometry();
            return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                            outer.bottom() - inner.bottom());
        };
        // An unframed window reports equal geometry and frame geometry, so its margins are null
        // and the anchor's are borrowed.
        const QMargins frame = margins(this).isNull() ? margins(anchor) : margins(this);
        const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        const QImage image = m_player->image();
        const QSize least = QSize(image.width(), image.height()) * kMinDot;
        const QRect placed = PlaceBeside(anchor->frameGeometry(), sizeHint() + frameSize, least + frameSize,
                                         screen->availableGeometry());
        // resize takes the client size, so the frame is taken off again.
        resize(placed.size() - frameSize);
        move(placed.topLeft()); // a window's position is that of its frame
    }
    show();
    raise();
}

void VirtualScreenWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(20, 20, 20));
    const QImage image = m_player->image();
    if (image.isNull())
        return;
    const int dot = dotSize();
    const QPoint origin((width() - image.width() * dot) / 2, (height() - image.height() * dot) / 2);
    painter.setRenderHint(QPainter::Antialiasing, dot >= 5);
    painter.setPen(Qt::NoPen);
    // An unlit LED is still visible as a dark dot, which is what shows the panel's grid.
    const QColor unlit(45, 12, 12);
    // With a one-pixel gap on each side, neighbouring dots stand apart; small cells are drawn edge
    // to edge so they do not vanish.
    const int gap = dot >= 5 ? 1 : 0;
    // Dim lit LEDs with the card's brightness, but never so far that a low level looks switched off.
    const qreal light = qBound(0.3, m_player->brightnessLevel() / 250.0, 1.0);
    auto dimmed = [light](QRgb c) {
        return QColor(int(qRed(c) * light), int(qGreen(c) * light), int(qBlue(c) * light));
    };
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            painter.setBrush(c == led::kDark ? unlit : dimmed(c));
            const QRect cell(origin.x() + x * dot + gap, origin.y() + y * dot + gap, dot - 2 * gap, dot - 2 * gap);
            if (dot >= 5)
                painter.drawEllipse(cell);
            else
                painter.drawRect(cell);
        }
    }
}

} // namespace qv
