/*
 * Turns a card's pages and clock display into a looping list of scenes and publishes the image the
 * panel shows now. rebuild renders one scene per page screen and adds a clock scene, show picks
 * the current image or a dark frame, and advance steps on when the single-shot stay timer fires. A
 * one-second tick calls show so the clock scene keeps its time current.
 */
#include "ledplayer.h"

#include "card/ledrenderer.h"
#include "encode/playrule.h"

namespace qv {

LedPlayer::LedPlayer(VirtualCard* card, QObject* parent) : QObject(parent), m_card(card)
{
    m_stay.setSingleShot(true);
    connect(&m_stay, &QTimer::timeout, this, &LedPlayer::advance);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &LedPlayer::show);
    connect(card, &VirtualCard::pagesChanged, this, &LedPlayer::rebuild);
    connect(card, &VirtualCard::settingsChanged, this, &LedPlayer::rebuild);
    connect(card, &VirtualCard::clockSet, this, &LedPlayer::show);
    m_tick.start();
    rebuild();
}

int LedPlayer::currentSlot() const
{
    if (darkNow() || m_scenes.empty())
        return -1;
    return m_scenes[size_t(m_index)].slot;
}

bool LedPlayer::showingClock() const
{
    return !darkNow() && !m_scenes.empty() && m_scenes[size_t(m_index)].slot < 0;
}

int LedPlayer::stayMs() const
{
    return m_scenes.empty() ? 0 : m_scenes[size_t(m_index)].stayMs;
}

int LedPlayer::brightnessLevel() const
{
    if (!m_card)
        return 250;
    const Brightness& b = m_card->brightness();
    if (b.mode != '3')
        return b.fixedLevel; // automatic without a light sensor behaves as fixed
    const QTime t = m_card->now().time();
    const int now = t.hour() * 60 + t.minute();
    // Outside mode '3' the fixed level applies. In mode '3', best is the latest segment that has
    // started today and latest is the latest of all. Example: segments at 06:00 (200) and 20:00
    // (50); at 07:00 the level is 200, and at 02:00 none has started, so 50 carries over from the
    // evening before.
    int best = -1, bestStart = -1, latest = -1, latestStart = -1;
    for (const BrightnessSegment& s : b.segments) {
        if (s.hour == 255)
            continue;
        const int start = s.hour * 60 + s.minute;
        if (start <= now && start >= bestStart) {
            best = s.level;
            bestStart = start;
        }
        if (start >= latestStart) {
            latest = s.level;
            latestStart = start;
        }
    }
    if (best >= 0)
        return best;
    return latest >= 0 ? latest : b.fixedLevel;
}

void LedPlayer::setRunning(bool running)
{
    m_running = running;
    if (!running) {
        // Stopping the tick as well freezes the clock image until running resumes.
        m_stay.stop();
        m_tick.stop();
    } else {
        m_tick.start();
        show();
    }
}

void LedPlayer::rebuild()
{
    if (!m_card)
        return;
    // Stay where we were when the slot still exists, so a settings change does not restart the loop.
    const int slot = m_scenes.empty() ? -2 : m_scenes[size_t(m_index)].slot;
    m_scenes.clear();
    const CardScreenParams& screen = m_card->screen();
    for (const auto& [number, page] : m_card->pages()) {
        const int stay = ScreenStayMs(page.stay);
        for (const QImage& image : led::RenderPage(page, screen))
            m_scenes.push_back({number, image, stay});
    }
    if (m_card->clockDisplay().on())
        m_scenes.push_back({-1, {}, ScreenStayMs(m_card->clockDisplay().stay)});
    // Searching for the first scene of the old slot resumes a multi-screen page at its first
    // screen; when that slot is gone, the loop restarts at scene 0.
    m_index = 0;
    for (size_t i = 0; i < m_scenes.size(); ++i) {
        if (m_scenes[i].slot == slot) {
            m_index = int(i);
            break;
        }
    }
    show();
}

bool LedPlayer::darkNow() const
{
    if (!m_card || !m_card->screenOn())
        return true;
    const CardPowerSchedule& power = m_card->power();
    if (!power.automatic)
        return false;
    // Outside every switch-on window of the schedule the panel stays dark.
    const QTime t = m_card->now().time();
    const int minute = t.hour() * 60 + t.minute();
    bool anyGroup = false;
    // Each of the two groups is four values: on hour, on minute, off hour, off minute, and an
    // all-zero group is unused. Example: 08:00 to 22:00 spans minutes 480 to 1320, so 23:00 (1380)
    // is dark, while with both groups unused the panel stays lit.
    for (int g = 0; g < 2; ++g) {
        const auto* v = &power.times[size_t(g * 4)];
        const int on = v[0] * 60 + v[1];
        const int off = v[2] * 60 + v[3];
        if (on == 0 && off == 0)
            continue;
        anyGroup = true;
        if (minute >= on && minute < off)
            return false;
    }
    return anyGroup;
}

void LedPlayer::show()
{
    if (!m_card)
        return;
    const CardScreenParams& screen = m_card->screen();
    if (darkNow() || m_scenes.empty()) {
        m_image = QImage(screen.width(), screen.height(), QImage::Format_RGB32);
        m_image.fill(led::kDark);
    } else {
        const Scene& scene = m_scenes[size_t(m_index)];
        m_image = scene.slot < 0 ? led::RenderClock(m_card->now(), m_card->clockDisplay(), screen.width(),
                                                    screen.height(), screen.twoColour())
                                 : scene.image;
    }
    // The stay timer starts only when it is idle, so the one-second redraw never extends a scene's
    // stay, and a single scene never times out.
    if (m_running && m_scenes.size() > 1 && !m_stay.isActive())
        m_stay.start(stayMs());
    emit imageChanged();
}

void LedPlayer::advance()
{
    // Stopping first lets show restart the stay timer with the new scene's stay time.
    m_stay.stop();
    if (!m_scenes.empty())
        m_index = NextScreen(m_index, int(m_scenes.size()));
    show();
}

} // namespace qv
