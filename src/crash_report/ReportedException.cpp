/*
 * Copies the current exception's type, text, code and throw stack into a value that no longer
 * needs the exception.
 */
#include "ReportedException.h"

#include <cxxabi.h>

#include <system_error>
#include <typeinfo>

#include "platform/Backtrace.h"
#include "platform/ThrowSite.h"

ReportedException ReportedException::current(const std::exception* error) {
  ReportedException reported;
  if (error) {
    // typeid of the dereferenced pointer gives the thrown object's own class, not std::exception.
    reported.className = Backtrace::demangle(typeid(*error).name());
    reported.message = QString::fromLocal8Bit(error->what());
    if (const auto* system = dynamic_cast<const std::system_error*>(error))
      reported.errorNumber = system->code().value();
  } else if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    // Without a std::exception only the type is known: throw 5 gives "int" and an empty message.
    reported.className = Backtrace::demangle(type->name());
  }
  const std::vector<void*> frames = ThrowSite::framesOf(error);
  if (!frames.empty()) {
    reported.stack = Backtrace::symbolise(frames.data(), int(frames.size()));
    reported.hasStack = true;
  }
  return reported;
}
