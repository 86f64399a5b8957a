#pragma once

#include <QString>

// The main window's commands by what they do. Each string is the command's object name, kept
// from the first toolbar and menus: the language table, the keyboard mnemonics and the tests find
// the command by it, so several say something else ("Reminder" is brightness, "Error" the power
// schedule, "Warning" the alarm texts, "BtnFinish" adds a card). Code names the command here.
namespace qv::action {

inline const QString AddCard = QStringLiteral("BtnFinish"); // adds a card (the new-card dialog)
inline const QString AddGroup = QStringLiteral("BtnClose"); // adds a program group under the card
inline const QString NewTextProgram = QStringLiteral("BtnNew"); // new text program
inline const QString NewRichTextProgram = QStringLiteral("BtnViewIcons"); // new rich-text program
inline const QString Clock = QStringLiteral("DateView"); // the clock dialog
inline const QString NewPictureProgram = QStringLiteral("BtnInsertImage"); // new picture program
inline const QString NewGifProgram = QStringLiteral("BtnGif1"); // new GIF program
inline const QString InstantMessage = QStringLiteral("BtnMessage"); // instant message
inline const QString ScreenParametersTool = QStringLiteral("BtnUtilities"); // screen parameters, from the toolbar
inline const QString FindCard = QStringLiteral("BtnSearch"); // looks for a card on the ports
inline const QString AlarmTexts = QStringLiteral("Warning"); // the alarm-text dialog
inline const QString Terminal = QStringLiteral("BtnInternet"); // the frame trace window
inline const QString Brightness = QStringLiteral("Reminder"); // the brightness dialog
inline const QString PowerSchedule = QStringLiteral("Error"); // the power-schedule dialog
inline const QString ExitTool = QStringLiteral("BtnExit"); // quits, from the toolbar
inline const QString SaveToUsb = QStringLiteral("U1"); // the USB export wizard, from the file menu
inline const QString Exit = QStringLiteral("FileExitItem"); // quits
inline const QString SoftwareSettings = QStringLiteral("N3"); // the software settings
inline const QString CommunicationSettings = QStringLiteral("串口通讯设置"); // the communication dialog
inline const QString ScreenParameters = QStringLiteral("N1"); // screen parameters, from the settings menu
inline const QString ScreenOn = QStringLiteral("N11"); // lights the screen
inline const QString ScreenOff = QStringLiteral("N12"); // darkens the screen
inline const QString RestartCard = QStringLiteral("N13"); // restarts the card
inline const QString CascadeWindows = QStringLiteral("WindowCascadeItem"); // cascades the program windows
inline const QString TileHorizontally = QStringLiteral("WindowTileItem"); // tiles them one above the other
inline const QString TileVertically = QStringLiteral("WindowTileItem2"); // tiles them side by side
inline const QString MinimizeAll = QStringLiteral("WindowMinimizeItem"); // minimizes every program window
inline const QString VirtualDisplay = QStringLiteral("WindowVirtualScreenItem"); // the virtual card's display
inline const QString SimplifiedChinese = QStringLiteral("N29"); // language 1
inline const QString TraditionalChinese = QStringLiteral("N31"); // language 2
inline const QString English = QStringLiteral("English1"); // language 3
inline const QString About = QStringLiteral("HelpAboutItem"); // the about box
inline const QString SendAllPrograms = QStringLiteral("N15"); // the send dialog for the card
inline const QString RenameCard = QStringLiteral("N17"); // renames the card
inline const QString CardScreenParameters = QStringLiteral("N14"); // screen parameters of this card
inline const QString RemoveCard = QStringLiteral("N18"); // removes the card
inline const QString ClearCard = QStringLiteral("删除消息"); // clears every slot on the card
inline const QString SendToUsb = QStringLiteral("U2"); // the USB export wizard for the card
inline const QString RenameGroup = QStringLiteral("N22"); // renames the group
inline const QString SendProgram = QStringLiteral("N26"); // sends the program
inline const QString RenameProgram = QStringLiteral("N27"); // renames the program
inline const QString SetNumber = QStringLiteral("N28"); // the numbering dialog
inline const QString MoveProgramUp = QStringLiteral("N6"); // moves the program up
inline const QString MoveProgramDown = QStringLiteral("N7"); // moves the program down
inline const QString DeleteProgram = QStringLiteral("N8"); // the deletion dialog

} // namespace qv::action
