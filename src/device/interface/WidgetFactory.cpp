#include "WidgetFactory.h"

#include <algorithm>
#include <array>

#include "KVControlContainer.h"
#include "PlaceholderControl.h"
#include "device/model/KVControl.h"
#include "selection_link/ControlScreenSelectionInd.h"
#include "widgets/ControlAction2D.h"
#include "widgets/ControlAdjNumField.h"
#include "widgets/ControlCheckBox.h"
#include "widgets/ControlDoIt.h"
#include "widgets/ControlMedDoIt.h"
#include "widgets/ControlMedFullCent.h"
#include "widgets/ControlNumField.h"
#include "widgets/ControlPullDown.h"
#include "widgets/ControlSlider.h"
#include "widgets/ControlTextWidgets.h"
#include "widgets/ControlWideColorBox.h"
#include "widgets/audio/ControlAudLevel.h"

// How to plug in a widget class: include its header here and, in its entry
// (or in the choice function of codes 14 and 25), replace
//     placeholder<"ControlSlider", 510, 70>
// by
//     create<ControlSlider>
// The class's constructor takes no arguments and resize()s the widget to its
// designed size; the sizes and advances in the table stay as they are.

namespace WidgetFactory {
namespace {

template <class Widget>
KVControlContainer* create(const WidgetChoice&) {
  return new Widget();
}

// A class name as a template argument, so a placeholder entry names the class
// it stands for.
template <size_t N>
struct ClassName {
  char text[N];
  constexpr ClassName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

template <ClassName name, int designedWidth, int designedHeight>
KVControlContainer* placeholder(const WidgetChoice&) {
  return new PlaceholderControl(QString::fromLatin1(name.text), designedWidth, designedHeight);
}

// Code 14: the KV 31 and KV 32 have two audio channels, every other model four.
KVControlContainer* audioLevelForModel(const WidgetChoice& choice) {
  if (choice.modelNumber.compare(QLatin1String("KV 31"), Qt::CaseInsensitive) == 0 ||
      choice.modelNumber.compare(QLatin1String("KV 32"), Qt::CaseInsensitive) == 0)
    return create<ControlAudLevel2>(choice);
  return create<ControlAudLevel>(choice);
}

// Code 25: the screen-selection models show their "Full Screen" action with a
// centre button beside it; every other action is a plain push button.
KVControlContainer* actionForModel(const WidgetChoice& choice) {
  if (choice.modelNumber.contains(QLatin1String("Tavi"), Qt::CaseInsensitive) &&
      choice.control.controlName.compare(QLatin1String("Full Screen"), Qt::CaseInsensitive) == 0)
    return create<ControlMedFullCent>(choice);
  return create<ControlMedDoIt>(choice);
}

constexpr int kStay = 0;

// clang-format off
const WidgetKind kWidgetKinds[] = {
  // code  class                                             width      height     x advance
  {  0, create<ControlSlider>,                               510,       70,        kStay},
  {  1, create<ControlTextBox>,                              164,       70,        172},
  {  2, create<ControlCheckBox>,                             164,       70,        172},
  {  3, create<ControlPullDown>,                             164,       70,        172},
  {  4, create<ControlNumField>,                             164,       70,        172},
  {  6, create<ControlMedAdjNumField>,                       164,       70,        172},
  {  9, create<ControlDoIt>,                                 kDesigned, kDesigned, kDesignedWidthPlusGap},
  { 10, create<ControlEditText>,                             164,       70,        172},
  // 12: no widget; the companion control shares the widget of the control before it.
  { 14, audioLevelForModel, /* ControlAudLevel2 / ControlAudLevel */ 120, 230, 130},
  // The colour box's visible group stays 120 wide, so the next widget starts 10 points after it.
  { 17, create<ControlWideColorBox>,                         164,       70,        130},
  { 19, create<ControlTextIndicator>,                        164,       70,        172},
  { 21, create<ControlAudLevel8>,                            120,       230,       130},
  { 22, create<ControlAction2D>,                             164,       kDesigned, 172},
  { 23, create<ControlScreenSelectionInd>,                   kDesigned, kDesigned, kDesignedWidthPlusGap},
  { 24, create<ControlSmallAdjNumField>,                     kDesigned, kDesigned, kDesignedWidthPlusGap},
  { 25, actionForModel, /* ControlMedFullCent / ControlMedDoIt */ kDesigned, kDesigned, kDesignedWidthPlusGap},
  { 27, create<ControlAudLevel2>,                            120,       230,       130},
};
// clang-format on

constexpr size_t kWidgetCodes = 256;

std::array<const WidgetKind*, kWidgetCodes> indexByCode() {
  std::array<const WidgetKind*, kWidgetCodes> byCode{};
  for (const WidgetKind& kind : kWidgetKinds) byCode[static_cast<size_t>(kind.code)] = &kind;
  return byCode;
}

}  // namespace

const WidgetKind* Find(qint64 code) {
  static const std::array<const WidgetKind*, kWidgetCodes> byCode = indexByCode();
  if (code < 0 || code >= static_cast<qint64>(kWidgetCodes)) return nullptr;
  return byCode[static_cast<size_t>(code)];
}

int EmbeddedWidth(const WidgetKind& kind, const KVControlContainer& widget) {
  return kind.width == kDesigned ? widget.width() : kind.width;
}

int EmbeddedHeight(const WidgetKind& kind, const KVControlContainer& widget) {
  return kind.height == kDesigned ? widget.height() : kind.height;
}

int Advance(const WidgetKind& kind, const KVControlContainer& widget) {
  return kind.advance == kDesignedWidthPlusGap ? widget.width() + kGapAfterDesignedWidth : kind.advance;
}

}  // namespace WidgetFactory
