#pragma once

namespace qv {

class AppServices;

// "设置编号" and "删除节目..." of a program node: creates the numbering and deletion dialogs on the
// services' link, lets the main window adopt them, and connects the two commands and what the
// dialogs change to the card tree and the open editors.
void WireProgramSlots(AppServices& services);

} // namespace qv
