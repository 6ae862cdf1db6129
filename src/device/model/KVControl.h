#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <vector>

// The widgets are the host's; the model only keeps them.
class KVControlContainer;

// One control of a device, as the device described it, with the value the
// device last reported. Slot n of Korvel::KVControls holds the control whose
// controlNumber is n.
class KVControl {
 public:
  quint8 controlDecimalPlaces = 0;
  // 0 enabled, 1 disabled, 2 hidden.
  qint64 controlDisplay = 0;
  bool controlEnabled = false;
  // Every widget that shows this control; the widgets belong to their pages.
  std::vector<QPointer<KVControlContainer>> controlInstances;
  // Only modifiable controls are reset to their defaults.
  bool controlModifiable = false;
  QString controlName;
  quint8 controlNumber = 0;
  // Widget code: the panel builder picks the widget kind by it.
  quint8 controlPUI = 0;
  QString controlString;
  // Carried through the description JSON only.
  quint8 controlTUI = 0;
  // 0 value control, 1 text control; other values are kept as they are.
  qint64 controlType = 0;
  QString controlUnitName;
  // For a list control, the index into controlValueList.
  qint16 controlValueCurrent = 0;
  qint16 controlValueDefault = 0;
  QStringList controlValueList;
  quint8 controlValueListCount = 0;
  qint16 controlValueMax = 0;
  qint16 controlValueMin = 0;
  // The value held here is not yet confirmed by the device.
  bool dirty = true;
  bool simulated = false;

  // The control object of the device description JSON.
  nlohmann::ordered_json JSON() const;
  // Reads a control object; false (with the fields read so far kept) when
  // the object lacks a key or holds a key of an unexpected kind. "valueCurrent"
  // and "string" are taken only when simulated is set.
  bool SetJSON(const nlohmann::ordered_json& object);
};
