#pragma once
#include <QByteArray>
#include <QWidget>
#include <memory>

class Korvel;
class QPlainTextEdit;

// The raw console of one device: what the device prints, and the commands
// typed to it.
class ConsoleWindow : public QWidget {
  Q_OBJECT
 public:
  explicit ConsoleWindow(const std::shared_ptr<Korvel>& device, QWidget* parent = nullptr);

  // One received console message (byte 0 the length L, byte 1 the command):
  // the text between the command byte and the checksum goes at the end of
  // the console area.
  void ReceiveData(const QByteArray& block);

  QPlainTextEdit* ConsoleText = nullptr;

 private:
  std::weak_ptr<Korvel> owner;
};
