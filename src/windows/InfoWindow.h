#pragma once
#include <QWidget>
#include <memory>

class Korvel;

// The information window of one device: identity texts, USB product id and
// the co-processor's texts.
class InfoWindow : public QWidget {
  Q_OBJECT
 public:
  explicit InfoWindow(const std::shared_ptr<Korvel>& device, QWidget* parent = nullptr);

 private:
  std::weak_ptr<Korvel> owner;
};
