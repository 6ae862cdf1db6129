#pragma once
#include <QWidget>
#include <QtGlobal>
#include <memory>

class Korvel;
class KVControl;

// The base of every device control widget. A widget shows one control of its
// device (sometimes two neighbouring ones) and redraws itself from the model
// when the device reports a change.
//
// Life of a widget: the panel builder constructs it (its constructor gives it
// its designed size with resize()), sets owner and controlNumber, and embeds it
// with EmbedWithin, which calls Open() at once. After that only the device's
// dispatcher calls UpdateDisplay, for every widget registered in the
// control's controlInstances.
class KVControlContainer : public QWidget {
  Q_OBJECT
 public:
  explicit KVControlContainer(QWidget* parent = nullptr);
  ~KVControlContainer() override;

  qint64 controlNumber = 0;
  // Kept for the widgets' common layout; no widget uses it.
  qint16 displayValue = 0;
  // The device the widget belongs to; the device owns the panel the widget
  // sits on, so the widget only refers back to it.
  std::weak_ptr<Korvel> owner;
  std::shared_ptr<KVControl> myControl;
  // True while the user is editing the widget: a refresh leaves the part
  // being edited alone.
  bool userInput = false;

  // Redraws the widget from the owner's KVControls entry for controlNumber.
  // Empty here; every widget kind overrides it.
  virtual void UpdateDisplay();

  // The widget's open step: reads what it needs of its control (caption,
  // ranges, unit, value list) and ends with UpdateDisplay, so a new widget
  // shows its control's stored state at once. This base only refreshes.
  virtual void Open();

  // Embeds the widget into page at (left, top) with the given size and opens
  // it. The pages of a panel are parked out of view or hidden while it is
  // built, so Qt's show event would come late or never: the open step runs
  // here, synchronously, once owner and controlNumber are set.
  void EmbedWithin(QWidget* page, int left, int top, int width, int height);
};
