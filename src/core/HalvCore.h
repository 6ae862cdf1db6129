#pragma once
#include <QString>

namespace HalvCore {
void Log(qint64 level, const QString& message);
}
