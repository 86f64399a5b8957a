#pragma once

#include <QImage>
#include <QList>
#include <QString>

class QMdiArea;

namespace qv {

class ProjectStore;

// What an editor window needs from the window that hosts it: the store, the kept texts of the
// current language, and the places its results go (the card tree, the transfer, the preview).
class EditorHost
{
public:
    virtual ~EditorHost() = default;

    virtual ProjectStore* store() const = 0;
    virtual QString textProgramWord() const = 0;

    // A program was saved: add or retitle its node in the card tree.
    virtual void programSaved(int cardId, int programId) = 0;
    // Hand a saved program to the transfer (one program).
    virtual void sendProgram(int programId) = 0;
    // Play pages in the preview window; the LED view converts them as the card `cardId` would,
    // with `threshold`.
    virtual void showPreview(const QList<QImage>& pages, QChar effect, int speed, int stay, int cardId,
                             int threshold) = 0;
};

} // namespace qv
