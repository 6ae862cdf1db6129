#pragma once
#include <QtGlobal>

// The count of live QObjects of the program, kept from its start through
// Qt's object hooks (a counter per construction and destruction), so even a
// signal handler can read it.
namespace LiveObjects {
qint64 count();
}  // namespace LiveObjects
