#pragma once

namespace qv {

class AppServices;

// "保存到U盘" (file menu) and "发送到U盘" (a card's menu): creates the USB export wizard, lets the
// main window adopt it, and opens it for the card of the selected node.
void WireUsbExport(AppServices& services);

} // namespace qv
