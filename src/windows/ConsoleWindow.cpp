#include "ConsoleWindow.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <utility>

#include "app/App.h"
#include "core/MemoryBlockOperations.h"
#include "core/SingleByteTextValidator.h"
#include "device/link/Korvel.h"
#include "platform/WindowFrame.h"
#include "widgets/KVTextField.h"
#include "widgets/KeyText.h"

namespace {

// Device commands and co-processor sub-commands the console sends.
constexpr char kCmdConsole = 0x62;
constexpr char kCmdReset = 0x58;
constexpr char kCmdGoKernel = 0x56;
constexpr quint8 kCmdVantor = 0x80;
constexpr quint8 kVantorGoKernel = 0x10;
constexpr quint8 kVantorGoBoot = 0xF0;
constexpr quint8 kVantorReset = 0xF2;
// The co-processor requests are cut from a zeroed work block; only their two
// bytes are sent.
constexpr int kVantorWorkBlockLength = 60;
constexpr int kVantorRequestLength = 2;

// A received message: length byte and command before the text, checksum after.
constexpr qint64 kTextOffset = 2;
constexpr qint64 kFrameOverhead = 3;

constexpr int kConsolePixels = 14;
constexpr int kCommandPixels = 13;

const QString kClear = QStringLiteral("clear");
const QString kRawPrefix = QStringLiteral("0x");

QFont courier(int pixels) {
  QFont font(QStringLiteral("Courier"));
  font.setPixelSize(pixels);
  // Where no Courier is installed, another fixed-width face stands in.
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

QByteArray vantorRequest(quint8 subCommand) {
  QByteArray block(kVantorWorkBlockLength, '\0');
  block[0] = static_cast<char>(kCmdVantor);
  block[1] = static_cast<char>(subCommand);
  return block;
}

int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// The hex digits after "0x" up to the first other character, as the low 8
// bits of their number; no digits read as 0.
quint8 rawByte(const QString& digits) {
  unsigned value = 0;
  for (const QChar c : digits) {
    const int digit = hexDigit(c);
    if (digit < 0) break;
    value = (value * 16 + static_cast<unsigned>(digit)) & 0xFF;
  }
  return static_cast<quint8>(value);
}

}  // namespace

ConsoleWindow::ConsoleWindow()
    : SecondaryWindow(Lifetime::HiddenOnClose, Listing::NotListed, nullptr,
                      Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint) {
  setWindowTitle(QStringLiteral("Console"));
  resize(kWidth, kHeight);
  setMinimumSize(kWidth, kHeight);
  setMaximumSize(kMaxSize, kMaxSize);

  ConsoleText = new QPlainTextEdit(this);
  ConsoleText->setGeometry(0, 35, 600, 350);
  ConsoleText->setReadOnly(true);
  ConsoleText->setFrameShape(QFrame::NoFrame);
  ConsoleText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ConsoleText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Read and selected with the mouse, never reached by Tab.
  ConsoleText->setFocusPolicy(Qt::ClickFocus);
  QPalette paper = ConsoleText->palette();
  paper.setColor(QPalette::Base, Qt::white);
  paper.setColor(QPalette::Text, Qt::black);
  ConsoleText->setPalette(paper);
  KeepToEdges(ConsoleText, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

  CommandText = new KVTextField(this);
  CommandText->setGeometry(8, 393, 584, 24);
  CommandText->setPalette(paper);
  CommandText->setFocusPolicy(Qt::StrongFocus);
  // A character the device has no single byte for is refused as it is typed.
  CommandText->setValidator(new SingleByteTextValidator(CommandText));
  CommandText->KeyDown = [this](const QString& key) { return CommandText_KeyDown(key); };
  KeepToEdges(CommandText, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

  Separator1 = new QFrame(this);
  Separator1->setFrameShape(QFrame::HLine);
  Separator1->setFrameShadow(QFrame::Plain);
  Separator1->setGeometry(0, 385, 600, 1);
  KeepToEdges(Separator1, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

  const auto button = [this](const QString& caption, QRect at, void (ConsoleWindow::*action)()) {
    auto* b = new QPushButton(caption, this);
    b->setGeometry(at);
    connect(b, &QPushButton::clicked, this, action);
    return b;
  };
  BootloaderButton = button(QStringLiteral("Vantor to KBOOT"), {11, 3, 133, 24}, &ConsoleWindow::BootloaderButton_Action);
  ResetButton = button(QStringLiteral("Reset"), {288, 3, 98, 24}, &ConsoleWindow::ResetButton_Action);
  BootloaderButton1 = button(QStringLiteral("Vantor Reset"), {156, 3, 112, 24}, &ConsoleWindow::BootloaderButton1_Action);
  GoKernelButton = button(QStringLiteral("To Kernel"), {398, 3, 98, 24}, &ConsoleWindow::GoKernelButton_Action);

  AddMenuHandler(QStringLiteral("CloseWindow"), [this] { return _CloseWindow_Action(); });
  AddMenuHandler(QStringLiteral("MinimizeWindow"), [this] { return _MinimizeWindow_Action(); });
  Event_Open();
}

void ConsoleWindow::Event_Open() {
  ConsoleText->setFont(courier(kConsolePixels));
  CommandText->setFont(courier(kCommandPixels));
}

bool ConsoleWindow::CommandText_KeyDown(const QString& key) {
  if (key != QString(QChar(KeyText::kReturn))) return false;
  if (CommandText->text().startsWith(kRawPrefix, Qt::CaseInsensitive))
    SendRawCommand();
  else
    SendConsoleCommand();
  return true;
}

void ConsoleWindow::SendConsoleCommand() {
  const QString line = CommandText->text();
  if (line.compare(kClear, Qt::CaseInsensitive) == 0) {
    ConsoleText->clear();
    CommandText->clear();
    return;
  }
  QByteArray block(1, kCmdConsole);
  // One byte a character (the field takes no other), then the closing zero.
  if (!line.isEmpty()) block.append(MemoryBlockOperations::StringToCStringAsMemoryBlock(line.left(kMaxLineCharacters)));
  if (mOwner) mOwner->SendKVMsg(0, block);
  CommandText->clear();
}

void ConsoleWindow::SendRawCommand() {
  const quint8 value = rawByte(CommandText->text().mid(kRawPrefix.size()));
  // The device may answer anything or nothing to a raw byte.
  if (mOwner) mOwner->SendKVMsg(0, MemoryBlockOperations::GetByteAsMemoryBlock(value), false);
}

void ConsoleWindow::ResetButton_Action() {
  if (mOwner) mOwner->SendKVMsg(0, QByteArray(1, kCmdReset));
}

void ConsoleWindow::GoKernelButton_Action() {
  if (!mOwner) return;
  if (mOwner->hasVantor)
    SendAndLetGo(vantorRequest(kVantorGoKernel));
  else
    mOwner->SendKVMsg(0, QByteArray(1, kCmdGoKernel));
}

void ConsoleWindow::BootloaderButton_Action() {
  if (mOwner) mOwner->SendKVMsg(kVantorRequestLength, vantorRequest(kVantorGoBoot));
}

void ConsoleWindow::BootloaderButton1_Action() {
  if (mOwner) SendAndLetGo(vantorRequest(kVantorReset));
}

void ConsoleWindow::SendAndLetGo(const QByteArray& block) {
  const std::shared_ptr<Korvel> device = mOwner;
  // Queued, the request would wait for a link tick that a device out of the
  // registry never gets: it goes now, and then the link ends.
  device->WriteKVMsgNow(kVantorRequestLength, block);
  // Closing the device closes its windows; this one stays open on it.
  const QPointer<ConsoleWindow> self = std::exchange(device->myConsoleWindow, nullptr);
  device->Close(false);
  device->myConsoleWindow = self;
  if (App* app = theApp()) {
    app->KVDetectionDisable();
    app->RemoveKorvel(device);
    app->KVDetectionEnable();
  }
}

void ConsoleWindow::ReceiveData(const QByteArray& message) {
  if (!message.isEmpty()) {
    const qint64 length = static_cast<quint8>(message.at(0));
    // Never beyond what was received, whatever the length byte claims.
    const qint64 count = std::min<qint64>(length - kFrameOverhead, message.size() - kTextOffset);
    if (count > 0) {
      QByteArray bytes = message.mid(kTextOffset, count);
      // A device ends its texts with a zero byte; it is nothing to show.
      bytes.replace('\0', QByteArray());
      // Either of a line-end pair starts a new line here: as a pair they end one.
      bytes.replace("\r\n", "\n");
      QTextCursor end(ConsoleText->document());
      end.movePosition(QTextCursor::End);
      end.insertText(QString::fromLatin1(bytes));
    }
  }
  QScrollBar* bar = ConsoleText->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void ConsoleWindow::Event_Activate() {
  if (!mOwner) return;
  setWindowTitle(mOwner->name + QStringLiteral(" (") + mOwner->serialNumber + QStringLiteral(") - ") +
                 mOwner->modelNumber + QStringLiteral(" - Console"));
}

bool ConsoleWindow::Event_MouseDown(const QPoint&) {
  TakeFocusFromControls();
  return false;
}

bool ConsoleWindow::_CloseWindow_Action() {
  close();
  return false;
}

bool ConsoleWindow::_MinimizeWindow_Action() {
  if (!WindowFrame::isMinimized(this)) showMinimized();
  return false;
}
