#pragma once
#include "KVTextField.h"

// The number field of the numeric widgets. It remembers the raw value behind
// the text the program showed, so a commit or an arrow step from a text the
// user did not change starts from that value exactly: with three or more
// decimal places the shown text is rounded, and reading it back could land
// one raw unit off.
class NumberField : public KVTextField {
  Q_OBJECT
 public:
  explicit NumberField(QWidget* parent = nullptr);

  // Shows raw in the display form of its decimal places.
  void ShowRaw(qint64 raw, int decimalPlaces);
  // The raw value the field stands for, before the range limit: the shown
  // value while the text is the one shown, else the typed text read.
  qint64 EntryRaw(int decimalPlaces) const;

 private:
  QString shownText;
  qint64 shownRaw = 0;
  int shownDecimalPlaces = 0;
  bool haveShown = false;
};
