#pragma once
#include <QColor>
#include <QWidget>

// Plain filled shapes that the indicator widgets colour: they only draw and
// never take mouse events or focus.
class OvalShape : public QWidget {
  Q_OBJECT
 public:
  explicit OvalShape(QWidget* parent = nullptr);

  QColor FillColor() const { return fill; }
  void setFillColor(const QColor& color);
  QColor BorderColor() const { return border; }
  void setBorderColor(const QColor& color);
  int BorderWidth() const { return borderWidth; }
  void setBorderWidth(int width);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill = Qt::white;
  QColor border = Qt::black;
  int borderWidth = 1;
};

// A filled rectangle with a bevelled one-pixel border: its top and left edges
// in one colour, its bottom and right edges in another.
class RectangleShape : public QWidget {
  Q_OBJECT
 public:
  explicit RectangleShape(QWidget* parent = nullptr);

  QColor FillColor() const { return fill; }
  void setFillColor(const QColor& color);
  void setBorderColors(const QColor& topLeft, const QColor& bottomRight);
  QColor TopLeftColor() const { return topLeft; }
  QColor BottomRightColor() const { return bottomRight; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill = Qt::white;
  QColor topLeft = Qt::black;
  QColor bottomRight = Qt::black;
};
