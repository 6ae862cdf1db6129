#pragma once
#include <QString>

// The maker's support page for the device family, opened by a device's
// "Get Korvel Software Updates…" and by the Help menu's support command.
inline const QString kSupportPageAddress = QStringLiteral("https://www.ostrand-broadcast.com/support/korvel-support/");
