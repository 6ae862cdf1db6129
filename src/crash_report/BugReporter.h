#pragma once
#include <exception>

// Crash capture: unhandled errors and fatal signals end in a report the user
// can send or save. Until the report window exists, an unhandled error is
// logged and the program ends with exit code 1.
namespace BugReporter {
void init();
// Returns true when the error was handed on (another thread); on the main
// thread it reports and ends the program.
bool UnhandledException(const std::exception* error);
}  // namespace BugReporter
