/*
 * Turns each preview event into a PreviewStep, keeping only the page count, the page in view and
 * the stay.
 */
#include "encode/previewplayer.h"

#include "encode/playrule.h"

#include <algorithm>

namespace qv {

void PreviewPlayer::setPageCount(int count)
{
    m_count = std::max(count, 0);
    m_position = 0;
}

void PreviewPlayer::setStay(int stay)
{
    m_stay = std::max(stay, 0);
}

int PreviewPlayer::pauseMs() const
{
    return ScreenStayMs(m_stay);
}

PreviewStep PreviewPlayer::replay()
{
    PreviewStep step;
    m_position = 0;
    step.stopTransition = true;
    // A pause still pending from the previous run would otherwise cut into the new one.
    step.stopPauseTimer = true;
    if (m_count > 0) {
        step.loadPage = 0;
        step.overBackground = true;
    }
    return step;
}

PreviewStep PreviewPlayer::transitionFinished()
{
    PreviewStep step;
    // Stay 0 still pauses 200 ms (kFlashStayMs); stay 3 pauses 3000 ms.
    if (m_count > 0)
        step.pauseMs = pauseMs();
    return step;
}

PreviewStep PreviewPlayer::pauseElapsed()
{
    PreviewStep step;
    step.stopTransition = true;
    step.stopPauseTimer = true;
    if (m_count == 0)
        return step;
    m_position = NextScreen(m_position, m_count);
    step.loadPage = m_position;
    // With 3 pages, position 2 wraps to 0; with one page every pause lands here.
    if (m_position == 0) {
        step.loopCompleted = true;
        step.overBackground = true; // the program starts over
    }
    return step;
}

PreviewStep PreviewPlayer::pageNumberEntered(int n)
{
    // Out of range, including any n with no pages: an empty step, position unchanged.
    if (n < 0 || n >= m_count)
        return {};
    PreviewStep step;
    step.stopTransition = true;
    step.stopPauseTimer = true;
    m_position = n;
    step.loadPage = n;
    step.overBackground = true;
    return step;
}

} // namespace qv
