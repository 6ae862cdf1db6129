#pragma once
#include <QString>

// The maker's support page for the device family, opened by a device's
// "Get Korvel Software Updates…"; the Help menu's support command opens the
// same page. The host is a build setting.
inline const QString kSupportPageAddress = QStringLiteral(KORVEL_WEB_HOST "/support/korvel-support/");
