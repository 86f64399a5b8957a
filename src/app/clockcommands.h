#pragma once

namespace qv {

class AppServices;

// "较时" on the toolbar: creates the clock dialog on the services' link, lets the main window
// adopt it, and opens it without blocking the main window. Without the effect catalogue the
// application cannot go on: the operator is told, and it ends.
void WireClock(AppServices& services);

} // namespace qv
