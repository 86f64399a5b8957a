#pragma once

#include "store/names.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv {

class ProjectStore;

// New-card dialog: name and geometry of a card. OK refuses an empty name, a size no card can drive
// and a name another card already has. Object name "TNcardform".
class NewCardDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewCardDialog(ProjectStore* store, QWidget* parent = nullptr);

    // Before each new card: `language` chooses the texts made in code, and a name that is empty or
    // already a card's gives way to the first free "新卡N", so OK is not refused before anything
    // was typed. A free name typed last time stays.
    void PrepareNewCard(int language);
    // The dialog's texts that the language table does not carry, and its messages, in `language`.
    void setLanguage(int language);

    // Controls by object name (the language table and the tests find them so):
    //   na           nameLabel
    //   Edit1        nameEdit
    //   RzLabel5     widthLabel
    //   pwidth       widthSpin
    //   RzLabel1     heightLabel
    //   pheight      heightSpin
    //   RzLabel2     colorLabel
    //   pcolor       colorCombo
    //   RzLabel3     oeLabel
    //   poe          oeCombo
    //   RzLabel4     addressLabel
    //   paddr        addressSpin
    //   RzLabel10    scanLabel
    //   RzComboBox7  scanCombo
    //   RzCheckBox3  mirrorCheck
    //   RzCheckBox1  invertCheck
    //   BitBtn1      okButton
    //   BitBtn2      cancelButton
    QLabel* nameLabel = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLabel* widthLabel = nullptr; // width
    QSpinBox* widthSpin = nullptr;
    QLabel* heightLabel = nullptr; // height
    QSpinBox* heightSpin = nullptr;
    QLabel* colorLabel = nullptr; // colour
    QComboBox* colorCombo = nullptr;
    QLabel* oeLabel = nullptr; // OE
    QComboBox* oeCombo = nullptr;
    QLabel* addressLabel = nullptr;  // address, hidden
    QSpinBox* addressSpin = nullptr;   // hidden: nothing sends or reads a card address, it is stored as 0
    QLabel* scanLabel = nullptr; // scan type
    QComboBox* scanCombo = nullptr;
    QCheckBox* mirrorCheck = nullptr; // mirror
    QCheckBox* invertCheck = nullptr; // invert
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void okClicked();
    ProjectStore* m_store;
    int m_language = 1;
};

// New-group dialog: a group name unique within its card. Object name "Tngpform".
class NewGroupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewGroupDialog(ProjectStore* store, QWidget* parent = nullptr);

    // The card the group will belong to; its groups are the ones compared.
    void setCardId(int id) { m_cardId = id; }
    // The dialog's texts and messages in `language`; a name field still holding the default name
    // takes the new language's.
    void setLanguage(int language);

    // Controls by object name (the language table and the tests find them so):
    //   na         nameLabel
    //   Edit1      nameEdit
    //   OKBtn      okButton
    //   CancelBtn  cancelButton
    QLabel* nameLabel = nullptr;
    QLineEdit* nameEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void okClicked();
    ProjectStore* m_store;
    int m_cardId = -1;
    int m_language = 1;
};

// Rename dialog for cards, programs and groups. Every new name is compared with the card names.
// Object name "Thintform".
class RenameDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RenameDialog(ProjectStore* store, QWidget* parent = nullptr);
    // The dialog's texts that the language table does not carry, and its messages, in `language`.
    void setLanguage(int language);

    // Controls by object name (the language table and the tests find them so):
    //   RzLabel1   nameLabel
    //   RzEdit1    nameEdit
    //   RzBitBtn1  okButton
    //   RzBitBtn2  cancelButton
    QLabel* nameLabel = nullptr;
    QLineEdit* nameEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void okClicked();
    ProjectStore* m_store;
    int m_language = 1;
};

} // namespace qv
