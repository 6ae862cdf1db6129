#pragma once
#include <stdexcept>
#include <string>

// The few runtime errors the program raises to its callers. Each unwinds to the
// nearest handler and otherwise reaches the crash reporter, which shows what()
// as the reason.

// An operation was handed no object where it needs one (no window, no menu,
// no folder).
class NilObjectException : public std::runtime_error {
 public:
  explicit NilObjectException(const std::string& what) : std::runtime_error(what) {}
};

// An object of the wrong kind: a file where a folder is needed, a separator
// where a toolbar button is needed.
class TypeMismatchException : public std::runtime_error {
 public:
  explicit TypeMismatchException(const std::string& what) : std::runtime_error(what) {}
};

// A byte was read outside its block.
class OutOfBoundsException : public std::runtime_error {
 public:
  explicit OutOfBoundsException(const std::string& what) : std::runtime_error(what) {}
};
