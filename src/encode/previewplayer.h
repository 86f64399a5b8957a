#pragma once

namespace qv {

// What the preview window has to do after an event of its playing. The window carries the steps
// out in this order: stop a running transition, stop the pause timer, report `loopCompleted`,
// bring in `loadPage` (over the background when `overBackground`), start the pause timer with
// `pauseMs`.
struct PreviewStep
{
    bool stopTransition = false;
    bool stopPauseTimer = false;
    int loadPage = -1;           // page to bring in with the transition; -1: none
    bool overBackground = false; // the page comes in over the background instead of the page shown
    int pauseMs = -1;            // start the one-shot pause timer with this interval; -1: none
    bool loopCompleted = false;  // the last page's stay has run out: the list starts over
};

// The playing order of the preview, free of widgets and timers so that its order and timing can
// be checked against a simulated clock: replay, transition finished, pause elapsed, page number.
// It plays as the card does (encode/playrule.h): each page stays for the stay time once it has
// come in, and after the last page the first comes in again over the background, as the program
// starting over, for as long as the window is open.
class PreviewPlayer
{
public:
    // A new page list: back to the first page.
    void setPageCount(int count);
    int pageCount() const { return m_count; }
    // The page coming in or in view.
    int position() const { return m_position; }

    // The program's stay time in seconds (below 0 counts as 0).
    void setStay(int stay);
    int stay() const { return m_stay; }
    int pauseMs() const;

    // "重播" and every showing of the window: page 0 over the background.
    PreviewStep replay();
    // The running transition has completed: the page stays for the pause.
    PreviewStep transitionFinished();
    // The pause timer has fired: the next page comes in, or page 0 again after the last.
    PreviewStep pauseElapsed();
    // The page-number field was changed to n (counted from 0).
    PreviewStep pageNumberEntered(int n);

private:
    int m_count = 0;
    int m_position = 0;
    int m_stay = 0;
};

} // namespace qv
