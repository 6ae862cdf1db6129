/*
 * Pairs the text last shown with its raw value and parses the field only once the text or the
 * decimal places differ.
 */
#include "NumberField.h"

#include "NumberFormat.h"

NumberField::NumberField(QWidget* parent) : KVTextField(parent) {}

void NumberField::ShowRaw(qint64 raw, int decimalPlaces) {
  shownText = NumberFormat::DisplayText(raw, decimalPlaces);
  shownRaw = raw;
  shownDecimalPlaces = decimalPlaces;
  haveShown = true;
  SetShownText(shownText);
}

qint64 NumberField::EntryRaw(int decimalPlaces) const {
  // Raw 1 at three places shows as 0.0333333, which would read back as 0.999999 and truncate to 0.
  if (haveShown && decimalPlaces == shownDecimalPlaces && text() == shownText) return shownRaw;
  return NumberFormat::EntryValue(text(), decimalPlaces);
}
