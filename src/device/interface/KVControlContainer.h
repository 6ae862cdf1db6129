#pragma once
#include <QWidget>
#include <QtGlobal>
#include <memory>

class Korvel;
class KVControl;

// The base of every device control widget. A widget shows one control of its
// device (sometimes two neighbouring ones) and redraws itself from the model
// when the device reports a change.
class KVControlContainer : public QWidget {
  Q_OBJECT
 public:
  explicit KVControlContainer(QWidget* parent = nullptr);
  ~KVControlContainer() override;

  // The device the widget belongs to; the device owns the panel the widget
  // sits on, so the widget only refers back to it.
  std::weak_ptr<Korvel> owner;
  qint64 controlNumber = 0;
  std::shared_ptr<KVControl> myControl;
  // True while the user is editing the widget: a refresh leaves the part
  // being edited alone.
  bool userInput = false;

  // Redraws the widget from the owner's KVControls entry for controlNumber.
  // Empty here; every widget kind overrides it.
  virtual void UpdateDisplay();
};
