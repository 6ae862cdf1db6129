#pragma once
#include <QColor>
#include <QString>
#include <QWidget>

// A drawn two-state button: a filled rectangle with a centred caption and a
// one-pixel bevel. Each click flips Value and raises Action. While its window
// is not the active one in the front-most application its colours are paler.
class ToggleButton : public QWidget {
  Q_OBJECT
 public:
  // Share of the saturation kept while the window is not in front.
  static constexpr double kInactiveSaturation = 0.4;

  explicit ToggleButton(QWidget* parent = nullptr);

  bool Value() const { return mvalue; }
  // Sets the state without Action.
  void SetValue(bool value);

  QString Text;
  // Caption size in points; 0 keeps the platform's default size.
  float TextSize = 0;
  int CaptionDeltaX = 0;
  int CaptionDeltaY = 0;
  QColor ActiveColor = QColor(0x00, 0x00, 0x00);
  QColor ActiveTextColor = QColor(0xFF, 0xFF, 0xFF);
  QColor InactiveColor = QColor(0x66, 0x66, 0x66);
  QColor InactiveTextColor = QColor(0x00, 0x00, 0x00);
  QColor TopLeftColor = QColor(0x00, 0x00, 0x00);
  QColor BottomRightColor = QColor(0x00, 0x00, 0x00);

  // Whether the button is drawn as in the active window.
  bool WindowIsActive() const;

 signals:
  void Action();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool mvalue = false;
  bool pressed = false;
};
