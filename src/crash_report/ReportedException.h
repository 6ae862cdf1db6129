#pragma once
#include <QString>
#include <QStringList>
#include <exception>

// An exception as the crash reporter keeps it. It is made inside the catch
// block, while the exception is current, and outlives the exception, so it
// can wait for the main thread.
struct ReportedException {
  QString className;    // the full class name; empty when the type is not known
  QString message;      // what() of a std::exception
  qint64 errorNumber = 0;  // the code of a std::system_error, else 0
  QStringList stack;    // where it was thrown, innermost frame first
  bool hasStack = false;

  // The exception being handled; call it inside a catch block. error is what
  // that block caught when it caught a std::exception (it finds the record of
  // the throw); without it the latest throw of this thread is taken.
  static ReportedException current(const std::exception* error = nullptr);
};
