// "VX3.DAT": AdapterName on line 1, InGameFlag on line 2, in the current
// directory. Both return false when a recovery point took over.
#pragma once

[[nodiscard]] bool ReadLaunchRecord();
[[nodiscard]] bool WriteLaunchRecord();
