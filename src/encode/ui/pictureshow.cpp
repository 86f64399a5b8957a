/*
 * A widget that shows one frame, steps a transition from the frame in view to a set picture, and
 * can be dragged inside its parent. startTransition snapshots the frame in view and the picture.
 * Each timer tick in step raises the progress and recomposes the frame, and at 100 it stops and
 * emits finished. Every frame change goes through setFrame, which invalidates a cached image.
 * displayedImage rebuilds that cache on the next paint, applying the LED function and dot
 * rendering if set.
 */
#include "encode/ui/pictureshow.h"

#include "encode/ledview.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace qv {

PictureShow::PictureShow(QWidget* parent) : QWidget(parent)
{
    // paintEvent always covers the whole rectangle, with the stretched image or black.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::SizeAllCursor);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PictureShow::step);
    // The background is still null here, so this shows black.
    clear();
}

void PictureShow::setBackground(const QImage& background)
{
    m_background = background;
}

void PictureShow::setDelay(int ms)
{
    m_delay = std::max(ms, 0);
    // A running immediate transition keeps its 0 ms interval.
    if (m_timer.isActive() && IsAnimated(m_kind))
        m_timer.setInterval(m_delay);
}

void PictureShow::clear()
{
    if (!m_background.isNull()) {
        setFrame(m_background.convertToFormat(QImage::Format_RGB32));
        return;
    }
    // At least 1×1, so the frame is never null before the widget has a size.
    QImage black(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    black.fill(Qt::black);
    setFrame(black);
}

void PictureShow::startTransition()
{
    if (m_picture.isNull())
        return;
    m_timer.stop();
    // Starting from the frame in view lets a restart continue from a half-composed frame.
    m_from = m_frame;
    m_to = m_picture;
    m_progress = 0;
    setFrame(ComposeTransitionFrame(m_kind, m_from, m_to, m_progress));
    // An immediate change takes one turn of the event loop whatever the speed.
    m_timer.start(IsAnimated(m_kind) ? m_delay : 0);
}

void PictureShow::stop()
{
    m_timer.stop();
    update();
}

void PictureShow::step()
{
    // An immediate kind jumps to 100 on its first tick. Animated kinds need 100 ticks, e.g. at
    // least 500 ms at a 5 ms delay.
    m_progress = IsAnimated(m_kind) ? std::min(m_progress + 1, 100) : 100;
    setFrame(ComposeTransitionFrame(m_kind, m_from, m_to, m_progress));
    if (m_progress >= 100) {
        m_timer.stop();
        emit finished();
    }
}

void PictureShow::setFrame(const QImage& frame)
{
    m_frame = frame;
    m_displayValid = false;
    update();
}

void PictureShow::setLedView(LightFunction light, int pitch)
{
    m_light = std::move(light);
    m_pitch = m_light ? std::max(pitch, 1) : 0;
    m_displayValid = false;
    update();
}

QImage PictureShow::displayedImage() const
{
    if (!m_displayValid) {
        m_display = m_frame;
        if (m_light && !m_frame.isNull()) {
            // The LED function runs once per frame change, not once per paint.
            const QImage lit = m_light(m_frame);
            // One screen pixel a LED has no room for a dot: the LEDs' colours alone.
            m_display = m_pitch >= 2 ? RenderLedDots(lit.isNull() ? m_frame : lit, m_pitch) : (lit.isNull() ? m_frame : lit);
        }
        m_displayValid = true;
    }
    return m_display;
}

void PictureShow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage image = displayedImage();
    if (image.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // One LED is a block of whole pixels: no smoothing when the picture is stretched.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect(), image);
}

void PictureShow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_grab = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void PictureShow::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !parentWidget()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Keep a corner of the picture inside the window so that it can always be taken hold of again.
    const int keep = 16;
    const QSize area = parentWidget()->size();
    // Subtracting the press point keeps the same picture point under the cursor.
    QPoint to = mapToParent(event->position().toPoint() - m_grab);
    // The max keeps the upper bound at or above the lower one, as std::clamp requires, even when
    // the parent is tiny.
    to.setX(std::clamp(to.x(), keep - width(), std::max(area.width() - keep, keep - width())));
    to.setY(std::clamp(to.y(), keep - height(), std::max(area.height() - keep, keep - height())));
    move(to);
}

} // namespace qv
