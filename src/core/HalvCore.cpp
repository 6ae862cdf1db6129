/*
 * Gives Log an empty body: both arguments are ignored.
 */
#include "HalvCore.h"
namespace HalvCore {
void Log(qint64, const QString&) {}
}
