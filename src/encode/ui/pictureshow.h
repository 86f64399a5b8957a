#pragma once

#include "encode/transition.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace qv {

// The preview's picture control: shows one picture stretched to its size over a background and
// brings a new picture in with a transition in steps of 1 %, one step per `delay` milliseconds.
// It reports `finished` when a transition has completed. The operator can drag it within its parent.
class PictureShow : public QWidget
{
    Q_OBJECT
public:
    using LightFunction = std::function<QImage(const QImage&)>;

    explicit PictureShow(QWidget* parent = nullptr);

    // Shown after `clear`; a null image shows black.
    void setBackground(const QImage& background);
    QImage background() const { return m_background; }

    void setTransition(TransitionKind kind) { m_kind = kind; }
    TransitionKind transition() const { return m_kind; }

    // Milliseconds between two 1 % steps; 0 steps as fast as the event loop allows.
    void setDelay(int ms);
    int delay() const { return m_delay; }

    // Drops the picture shown; the background is in view.
    void clear();
    // The picture that the next `startTransition` brings in; what is in view does not change yet.
    void setPicture(const QImage& picture) { m_picture = picture; }
    QImage picture() const { return m_picture; }
    // Starts the transition from what is in view to the picture (restarts a running one from
    // the frame in view). An immediate transition completes on the next turn of the event loop.
    void startTransition();
    // Halts a running transition where it is, without reporting completion.
    void stop();
    bool isBusy() const { return m_timer.isActive(); }
    int progress() const { return m_progress; }

    // The frame in view, one pixel per LED (before the LED view is applied).
    QImage currentFrame() const { return m_frame; }
    // What is painted: the frame, or its LEDs in the LED view.
    QImage displayedImage() const;

    // The LED view: `light` turns a frame into its lit LEDs, each LED drawn as a dot of `pitch`
    // pixels (at 1, as a pixel of its colour). An empty function switches the LED view off.
    void setLedView(LightFunction light, int pitch);
    bool ledView() const { return bool(m_light); }
    int ledPitch() const { return m_pitch; }

signals:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void step();
    void setFrame(const QImage& frame);

    QTimer m_timer;
    TransitionKind m_kind = TransitionKind::Immediate;
    QImage m_background;
    QImage m_picture;
    QImage m_from;  // what was in view when the running transition started
    QImage m_to;    // what the running transition brings in
    QImage m_frame; // in view now
    int m_progress = 100;
    int m_delay = 0;
    LightFunction m_light;
    int m_pitch = 0;
    mutable QImage m_display; // cache of displayedImage()
    mutable bool m_displayValid = false;
    QPoint m_grab; // where the mouse took hold of the picture
};

} // namespace qv
