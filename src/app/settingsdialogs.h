#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qv {

class ProjectStore;

// Access-code dialog. The caller sets Tag to -1, shows it modally and goes on only when Tag is 1.
// Object name "Tpasswdf".
class AccessCodeDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER Tag)
    Q_PROPERTY(QString WrongCodeText MEMBER WrongCodeText)
public:
    explicit AccessCodeDialog(ProjectStore* store, QWidget* parent = nullptr);
    // The title in `language`; the other texts come from the language table.
    void setLanguage(int language);

    // Controls by object name (the language table and the tests find them so):
    //   RzLabel1   codeLabel
    //   RzEdit1    codeEdit
    //   RzBitBtn1  okButton
    //   RzBitBtn2  cancelButton
    QLabel* codeLabel = nullptr;
    QLineEdit* codeEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    int Tag = -1;
    // Shown for a wrong code; set by the language.
    QString WrongCodeText;

private:
    void okClicked();
    ProjectStore* m_store;
};

// Software settings: three options nothing reads, and the store compaction. Object name "Tsetform".
class SoftwareSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SoftwareSettingsDialog(ProjectStore* store, QWidget* parent = nullptr);
    // Every text of the dialog in `language` (the language table has none of them).
    void setLanguage(int language);

    // Controls by object name (the language table and the tests find them so):
    //   RzPageControl1  pageTabs
    //   TabSheet1       generalPage
    //   RzCheckBox1     autoNumberCheck
    //   RzBitBtn1       autoNumberHelpButton
    //   showht          showHintsCheck
    //   RzCheckBox2     rtfScreenSizeCheck
    //   RzBitBtn3       compactButton
    //   RzBitBtn4       compactHelpButton
    //   RzBitBtn2       okButton
    QTabWidget* pageTabs = nullptr;
    QWidget* generalPage = nullptr;
    QCheckBox* autoNumberCheck = nullptr;
    QPushButton* autoNumberHelpButton = nullptr;
    QCheckBox* showHintsCheck = nullptr;
    QCheckBox* rtfScreenSizeCheck = nullptr;
    QPushButton* compactButton = nullptr;
    QPushButton* compactHelpButton = nullptr;
    QPushButton* okButton = nullptr;

signals:
    // After a compaction attempt; the store is whole either way.
    void compacted(bool ok);

private:
    void compactClicked();
    ProjectStore* m_store;
    int m_language = 1;
};

// About box: the application's name and version. Object name "TAboutBox".
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    // The version line and the button in `language`; the title comes from the language table.
    void setLanguage(int language);

    // Controls by object name (the language table and the tests find them so):
    //   ProductName  productNameLabel
    //   Version      versionLabel
    //   OKButton     okButton
    QLabel* productNameLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QPushButton* okButton = nullptr;

protected:
    // The box is far narrower than its contents would make it on their own: it stays as wide as its
    // title needs beside the title bar's icon and buttons.
    void changeEvent(QEvent* event) override;
};

} // namespace qv
