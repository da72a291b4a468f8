// The launcher road: mark the record, show the notice, run the game, mark the
// record again, end on a clean text screen. Returns only when a record write
// failed under the installer entry.
#pragma once

[[nodiscard]] bool LauncherRoad();
