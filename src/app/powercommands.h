#pragma once

namespace qv {

class AppServices;

// "自动关机" and "报警信息" on the toolbar: creates the power-schedule and alarm-text dialogs on the
// services' link, lets the main window adopt them, and opens them: the power schedule for the
// card of the selected node, the alarm text once the access code has been given (asked at every
// opening).
void WirePowerAndAlarm(AppServices& services);

} // namespace qv
