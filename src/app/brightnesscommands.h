#pragma once

namespace qv {

class AppServices;

// "亮度" on the toolbar: creates the brightness dialog on the services' link, lets the main window
// adopt it, and shows it without blocking the main window.
void WireBrightness(AppServices& services);

} // namespace qv
