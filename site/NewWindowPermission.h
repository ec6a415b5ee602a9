#pragma once
// Whether pages may open new windows; yes at start, loaded from and saved to the settings.
inline bool newWindowPermission = true;
