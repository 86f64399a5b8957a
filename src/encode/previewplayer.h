#pragma once

namespace qv {

// What the preview window has to do after an event of its playing. The window carries the steps
// out in this order: stop a running transition, stop the pause timer, bring in `loadPage`
// (over the background when `overBackground`), start the pause timer with `pauseMs`.
struct PreviewStep
{
    bool stopTransition = false;
    bool stopPauseTimer = false;
    int loadPage = -1;           // page to bring in with the transition; -1: none
    bool overBackground = false; // the page comes in over the background instead of the page shown
    int pauseMs = -1;            // start the one-shot pause timer with this interval; -1: none
    bool finished = false;       // the last page has come in; playing ends
};

// The playing order of the preview, free of widgets and timers so that its order and timing can
// be checked against a simulated clock: replay, transition finished, pause elapsed, page number.
class PreviewPlayer
{
public:
    // A new page list: back to the first page.
    void setPageCount(int count);
    int pageCount() const { return m_count; }
    int position() const { return m_position; }

    // The pause between pages is stay × 200 ms.
    void setStay(int stay);
    int stay() const { return m_stay; }
    int pauseMs() const { return m_stay * 200; }

    // "重播" and every showing of the window: page 0 over the background.
    PreviewStep replay();
    // The running transition has completed: the next page after the pause, or the end.
    PreviewStep transitionFinished();
    // The pause timer has fired: bring in the page at the current position.
    PreviewStep pauseElapsed();
    // The page-number field was changed to n (counted from 0).
    PreviewStep pageNumberEntered(int n);

private:
    int m_count = 0;
    int m_position = 0;
    int m_stay = 0;
};

} // namespace qv
