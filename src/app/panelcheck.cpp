#include "panelcheck.h"

#include "admin/cardpanel.h"
#include "admin/screenparams.h"
#include "link/commandjob.h"
#include "link/link.h"
#include "link/ports.h"
#include "store/projectstore.h"
#include "store/uitext.h"
#include "ui/messages.h"

#include <QEventLoop>

namespace qv {

namespace {

// A card answers a read or a write within a few frame times; the operator waits no longer.
constexpr int kPanelReplyMs = 1500;

// Runs `job` on the link and waits for its end; true when it went well.
bool runAndWait(Link* link, CardJob& job)
{
    bool ok = false;
    QEventLoop loop;
    QObject::connect(&job, &CardJob::finished, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    if (!link->jobs()->run(&job))
        return false;
    if (!job.isFinished())
        loop.exec();
    return ok && job.succeeded();
}

} // namespace

bool ConfirmCardPanel(QWidget* parent, Link* link, ProjectStore* store, int cardId, int language)
{
    if (!link || !store || !link->isOpen())
        return true;
    const std::optional<CardRow> card = store->cardById(cardId);
    if (!card)
        return true;
    CardPanelWatch* watch = CardPanelWatch::of(link);
    if (!watch->known()) {
        CommandJob read(link, cmd::ReadScreenParams(), AdminReplies::of(link->dispatcher()),
                        &AdminReplies::screenParamsRead, kPanelReplyMs);
        runAndWait(link, read);
    }
    if (!watch->known())
        return true;
    const QString mismatch =
        PanelMismatchText(*card, *watch->known(), PortDisplayName(link->portName(), language), language);
    if (mismatch.isEmpty())
        return true;
    const QString question = mismatch + QStringLiteral("\n\n") + UiText("panel.ask", language).arg(card->name);
    if (Messages::question(parent, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    CommandJob write(link, cmd::WriteScreenParams(ScreenPayloadOf(ScreenParamsOf(*card))), 'G', kPanelReplyMs);
    if (!runAndWait(link, write)) {
        Messages::warning(parent, UiText("panel.notConfirmed", language));
        return false;
    }
    // The blocks the card held were drawn for the panel it had; what it shows now is unknown.
    store->clearSentBlocks(cardId);
    watch->written(PanelSizeOf(*card));
    return true;
}

} // namespace qv
