#pragma once

#include <QWidget>

namespace qv {

// Where a window of `preferred` size (never below `minimum` when it has to shrink to fit) goes
// beside `anchor` on a screen whose usable area is `available`, all as frame rectangles: to the
// right of the anchor when there is room, else to its left, else centred over it; always wholly
// inside `available`, shrunk to it when larger.
QRect PlaceBeside(const QRect& anchor, const QSize& preferred, const QSize& minimum, const QRect& available);

class LedPlayer;
class VirtualCard;

// The window "虚拟显示屏": the virtual card's LED picture, live, every LED drawn as a round dot.
class TVirtualScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TVirtualScreen(VirtualCard* card, QWidget* parent = nullptr);
    // The window's title in `language`.
    void setLanguage(int language);

    LedPlayer* player() const { return m_player; }
    // Side of one LED cell in screen pixels, chosen to fit the window (at least 3).
    int dotSize() const;
    QSize sizeHint() const override;

    // Shows the window beside `anchor` on the anchor's screen and raises it. A window that is
    // already shown only comes to the front: it stays where the operator put it.
    void showBeside(QWidget* anchor);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LedPlayer* m_player;
};

} // namespace qv
