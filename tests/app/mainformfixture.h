#pragma once

#include "admin/screenparams.h"
#include "app/appservices.h"
#include "app/mainform.h"
#include "card/virtualcard.h"
#include "card/virtualcardtransport.h"
#include "editors/ui/texteditor.h"
#include "link/framecodec.h"
#include "ui/messages.h"
#include "support/storefixture.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace qvtest {

// Runs `act` on the modal dialog that the next exec() brings up, from inside its event loop.
inline void onNextModal(std::function<void(QDialog*)> act, int tries = 50)
{
    QTimer::singleShot(0, qApp, [act = std::move(act), tries]() mutable {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog && tries > 0) {
            onNextModal(std::move(act), tries - 1);
            return;
        }
        QVERIFY2(dialog, "no modal dialog came up");
        act(dialog);
    });
}

template <typename T> T* child(QObject* parent, const char* name)
{
    T* c = parent->findChild<T*>(QString::fromUtf8(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// The process's virtual card set up for the panel of card `cardId`, as the screen-parameter
// dialog's "发送" leaves it: programs drawn for that card are then what the card expects (a send
// to a card set up for another panel asks the operator first).
inline void setUpVirtualCardFor(qv::ProjectStore& store, int cardId)
{
    const std::optional<qv::CardRow> card = store.cardById(cardId);
    if (!card)
        qFatal("no card %d", cardId);
    const qv::Command write = qv::cmd::WriteScreenParams(qv::ScreenPayloadOf(qv::ScreenParamsOf(*card)));
    qv::SharedVirtualCard()->handleFrame(qv::BuildFrame(write.payload, write.letter));
}

// An editor stand-in: records what it was opened with.
struct FakeEditors
{
    QList<qv::EditorOpenArgs> opened;
    qv::EditorFactory factory()
    {
        return [this](qv::MainWindow&, const qv::EditorOpenArgs& args) -> QWidget* {
            opened.append(args);
            auto* editor = new QWidget;
            editor->setObjectName(QStringLiteral("TMDIChild"));
            return editor;
        };
    }
};

// A store with its main window, shown as at start-up.
struct MainFixture
{
    StoreFixture f;
    std::unique_ptr<qv::MainWindow> main;

    explicit MainFixture(int language = 1) { f.store->setLanguage(language); }
    qv::ProjectStore& store() { return *f.store; }
    qv::MainWindow& show()
    {
        qv::Messages::setSilent(true);
        qv::Messages::takeShown();
        main = std::make_unique<qv::MainWindow>(f.store.get());
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get()))
            qWarning("main window not exposed");
        return *main;
    }
    QTreeWidget* tree() { return main->cardTree; }
    void select(QTreeWidgetItem* node)
    {
        tree()->setCurrentItem(node);
        node->setSelected(true);
    }
    void doubleClick(QTreeWidgetItem* node)
    {
        tree()->scrollToItem(node);
        const QRect r = tree()->visualItemRect(node);
        // Item views want the press before the double-click, as a real mouse sends it.
        QTest::mousePress(tree()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, r.center());
    }
    void trigger(const char* command) { main->command(QString::fromUtf8(command))->trigger(); }
    // A new text editor on `cardId` ("BtnNew" with the card selected), `text` typed into it.
    qv::TextProgramWindow* newTextEditor(int cardId, const QString& text)
    {
        select(main->FindCardNode(cardId));
        trigger("BtnNew");
        auto* e = qobject_cast<qv::TextProgramWindow*>(main->mdiArea()->activeSubWindow()->widget());
        e->textEdit->setFocus();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(e->textEdit, &commit);
        return e;
    }
    // Switches the interface language the way the operator does, from the "语言" menu.
    void switchLanguage(int language)
    {
        static const char* const commands[] = {"N29", "N31", "English1"};
        trigger(commands[language - 1]);
    }
    // The main window at its first size with the whole application behind it, in `language`.
    qv::MainWindow& showWithServices(int language = 1)
    {
        qv::MainWindow& w = show();
        new qv::AppServices(w);
        if (language != 1)
            switchLanguage(language);
        qv::Messages::takeShown();
        return w;
    }
};

} // namespace qvtest
