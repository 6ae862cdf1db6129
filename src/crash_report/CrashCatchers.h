#pragma once
#include "platform/GlobalExceptionHandler.h"
#include "platform/SignalHandler.h"

namespace CrashHandOver {
class RecordWriter;
}

// The crash reporter's two catchers: each turns its event into a report
// window and the end of the program with exit status 1.
class MySignalHandlerMBS : public SignalHandler {
 public:
  void Event_Signal(qint64 signalIndex);

 protected:
  void Signal(int signal) override { Event_Signal(signal); }
};

class MyGlobalExceptionHandlerMBS : public GlobalExceptionHandler {
 public:
  void Event_GotException();

 protected:
  void GotException() override { Event_GotException(); }
};

// What a failing process hands over about itself: run time, devices,
// recent log lines and live objects. Reads memory only (it runs in a
// signal handler).
void WriteProgramState(CrashHandOver::RecordWriter& writer);
