#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace qv {

class Link;
class ProjectStore;

// "重新设置ID": gives a program a new number (its first slot) when the slots from there are free
// among the card's other programs, and can delete the program's current slots from the card.
// Shown without blocking the main window; filled again each time it opens. Object name "Tsetidf".
class ProgramNumberDialog : public QDialog
{
    Q_OBJECT
public:
    ProgramNumberDialog(ProjectStore* store, Link* link, int language, QWidget* parent = nullptr);

    // Shows the stored program `programId`: its number, name and page count. False when the store
    // no longer has it.
    bool Fill(int programId);
    int programId() const { return m_programId; }
    // The language of the messages (the captions come from the language table).
    void setLanguage(int language) { m_language = language; }

    // 确定: checks the new number on the store, stores it and closes; a refusal keeps it open.
    void okClicked();
    // 从控制卡中删除原节目: deletes the slots the program occupies now from the card.
    void deleteFromCardClicked();

    // Controls by object name (the language table and the tests find them so):
    //   RzLabel2        oldNumberCaption
    //   RzLabel3        oldNumberLabel
    //   RzLabel1        newNumberCaption
    //   RzNumericEdit1  newNumberSpin
    //   pname           programNameLabel
    //   RzLabel4        deleteFirstTip
    //   RzBitBtn1       okButton
    //   RzBitBtn2       cancelButton
    //   RzBitBtn3       deleteFromCardButton
    QLabel* oldNumberCaption = nullptr; // 原编号：
    QLabel* oldNumberLabel = nullptr; // the old number
    QLabel* newNumberCaption = nullptr; // 新编号：
    QSpinBox* newNumberSpin = nullptr;
    QLabel* programNameLabel = nullptr;
    QLabel* deleteFirstTip = nullptr; // the tip on deleting first
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* deleteFromCardButton = nullptr;

signals:
    // The store holds the program's new number: its node in the card tree and an open editor of it
    // follow.
    void renumbered(int programId);
    // A deletion from the card ended: the card answered (true), or it did not in time or the frame
    // could not be sent (false). Told after the operator has been.
    void deletionFinished(bool deleted);

private:
    ProjectStore* m_store;
    Link* m_link;
    int m_language;
    int m_programId = -1;
};

// "删除信息": removes a program from the card, from the project, or from both. From both, the
// project changes only once the card has confirmed its deletion, so the two stay consistent.
// Object name "Tdelmsgf".
class ProgramDeletionDialog : public QDialog
{
    Q_OBJECT
public:
    ProgramDeletionDialog(ProjectStore* store, Link* link, int language, QWidget* parent = nullptr);

    // The program the next choice acts on.
    void setProgram(int programId) { m_programId = programId; }
    int programId() const { return m_programId; }
    void setLanguage(int language) { m_language = language; }

    void deleteFromCardClicked(); // 从屏中删除
    void deleteFromProjectClicked(); // 软件中删除
    void deleteFromBothClicked(); // 屏和软件中都删除

    // Controls by object name (the language table and the tests find them so):
    //   RzBitBtn1  deleteFromCardButton
    //   RzBitBtn2  deleteFromProjectButton
    //   RzBitBtn3  deleteFromBothButton
    //   RzBitBtn4  closeButton
    //   RzLabel1   fromCardNote
    //   RzLabel2   fromProjectNote
    //   RzLabel3   fromBothNote
    QPushButton* deleteFromCardButton = nullptr;
    QPushButton* deleteFromProjectButton = nullptr;
    QPushButton* deleteFromBothButton = nullptr;
    QPushButton* closeButton = nullptr; // 关闭
    QLabel* fromCardNote = nullptr;
    QLabel* fromProjectNote = nullptr;
    QLabel* fromBothNote = nullptr;

signals:
    // The program's row is gone from the store: its node and an open editor of it go too.
    void removedFromProject(int programId);
    // A deletion from the card ended (see ProgramNumberDialog::deletionFinished).
    void deletionFinished(bool deleted);

private:
    bool removeFromProject(int programId);

    ProjectStore* m_store;
    Link* m_link;
    int m_language;
    int m_programId = -1;
};

} // namespace qv
