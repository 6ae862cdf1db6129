/*
 * Sets up an empty page at its design size that paints no background of its own, so what lies
 * behind it shows through.
 */
#include "MenuContent.h"

#include <QFrame>

#include "platform/Screens.h"

MenuContent::MenuContent(QWidget* parent) : QWidget(parent) {
  Screens::settleUnparented(this);
  resize(kPageWidth, kPageHeight);
  setAutoFillBackground(false);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);

  AlignmentRect = new QFrame(this);
  AlignmentRect->setObjectName(QStringLiteral("AlignmentRect"));
  AlignmentRect->setGeometry(0, 0, kPageWidth, kPageHeight);
  AlignmentRect->setFrameStyle(QFrame::Box | QFrame::Plain);
  AlignmentRect->setLineWidth(2);
  AlignmentRect->setEnabled(false);
  AlignmentRect->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Hidden explicitly, so showing the page does not bring the guide up with it.
  AlignmentRect->hide();
}
