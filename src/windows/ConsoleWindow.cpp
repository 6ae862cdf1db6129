#include "ConsoleWindow.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Length byte and command before the text, checksum after it.
constexpr qint64 kTextOffset = 2;
constexpr qint64 kFrameOverhead = 3;
}  // namespace

ConsoleWindow::ConsoleWindow(const std::shared_ptr<Korvel>& device, QWidget* parent)
    : QWidget(parent), owner(device) {
  ConsoleText = new QPlainTextEdit(this);
  ConsoleText->setReadOnly(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ConsoleText);
}

void ConsoleWindow::ReceiveData(const QByteArray& block) {
  if (block.isEmpty()) return;
  const qint64 length = static_cast<quint8>(block.at(0));
  // Never beyond what was received, whatever the length byte claims.
  const qint64 count = std::min<qint64>(length - kFrameOverhead, block.size() - kTextOffset);
  if (count <= 0) return;
  ConsoleText->moveCursor(QTextCursor::End);
  ConsoleText->insertPlainText(QString::fromLatin1(block.mid(kTextOffset, count)));
  ConsoleText->verticalScrollBar()->setValue(ConsoleText->verticalScrollBar()->maximum());
}
