#pragma once
#include <QWidget>

class QFrame;

// The page of one device menu: an empty fixed-size container into which the
// panel builder embeds the menu's widgets. It neither grows nor scrolls.
class MenuContent : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPageWidth = 510;
  static constexpr int kPageHeight = 415;

  explicit MenuContent(QWidget* parent = nullptr);

  // A guide marking the page's area; never shown, never takes clicks.
  QFrame* AlignmentRect = nullptr;
};
