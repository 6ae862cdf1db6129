#pragma once
#include <QByteArray>
#include <memory>

#include "SecondaryWindow.h"

class Korvel;
class KVTextField;
class QFrame;
class QPlainTextEdit;
class QPushButton;

// The service console of one device: a typed line goes to the device as a
// console message (or, written "0x" and hex digits, as one raw byte); the
// console text the device sends back collects in the console area. Four
// buttons send the device's reset and go-to-kernel requests and the
// co-processor's go-to-KBOOT and reset requests.
//
// The device makes it once (Korvel::OpenConsole) and keeps it; the console
// holds its device in turn, so it stays bound to it after the device has
// left the registry. Closing only hides it. It never enters the Window menu.
class ConsoleWindow : public SecondaryWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 600;
  static constexpr int kHeight = 424;
  static constexpr int kMaxSize = 32000;
  // Characters of a typed line that are sent, one byte each; with the
  // command and the closing zero the message stays well inside a report.
  static constexpr int kMaxLineCharacters = 49;

  ConsoleWindow();

  // The device the console talks to; set once by the device, right after it
  // made the console.
  std::shared_ptr<Korvel> Owner() const { return mOwner; }
  void SetOwner(const std::shared_ptr<Korvel>& owner) { mOwner = owner; }

  QPlainTextEdit* ConsoleText = nullptr;
  KVTextField* CommandText = nullptr;
  QFrame* Separator1 = nullptr;
  QPushButton* BootloaderButton = nullptr;
  QPushButton* ResetButton = nullptr;
  QPushButton* BootloaderButton1 = nullptr;
  QPushButton* GoKernelButton = nullptr;

  // The command line's key handler: Return sends the line; true consumes the key.
  bool CommandText_KeyDown(const QString& key);
  void BootloaderButton_Action();
  void ResetButton_Action();
  void BootloaderButton1_Action();
  void GoKernelButton_Action();

  // One received console message, length byte first and checksum last: the
  // text between the command byte and the checksum goes at the end of the
  // console area, which then shows its end.
  void ReceiveData(const QByteArray& message);

  // The command line as a console message, or "clear".
  void SendConsoleCommand();
  // The command line "0x…" as one raw byte; the line stays for a resend.
  void SendRawCommand();

 protected:
  void Event_Activate() override;
  bool Event_MouseDown(const QPoint& position) override;

 private:
  void Event_Open();
  bool _CloseWindow_Action();
  bool _MinimizeWindow_Action();
  // For the requests after which the device leaves the bus (into its loader,
  // or a co-processor reset): the request is written at once, the device's
  // link and transport close, and the device leaves the registry; the console
  // stays open, bound to it.
  void SendAndLetGo(const QByteArray& block);

  std::shared_ptr<Korvel> mOwner;
};
