#pragma once
#include <QString>
#include <QtGlobal>

class KVControl;
class KVControlContainer;

// The table that decides a control's widget: widget code (a control's
// controlPUI) to widget class, embedded size and how far the layout cursor
// moves right after it. The table itself is in WidgetFactory.cpp.
namespace WidgetFactory {

// What the choice of some codes depends on.
struct WidgetChoice {
  const QString& modelNumber;
  const KVControl& control;
};

using CreateWidget = KVControlContainer* (*)(const WidgetChoice&);

// Size or advance read from the new widget: its own designed width or height.
inline constexpr int kDesigned = -1;
// Advance of the widgets that sit at their designed width: that width + 8.
inline constexpr int kDesignedWidthPlusGap = -2;
inline constexpr int kGapAfterDesignedWidth = 8;

struct WidgetKind {
  int code;
  CreateWidget create;
  int width;    // points, or kDesigned
  int height;   // points, or kDesigned
  int advance;  // points added to x after the widget, or kDesignedWidthPlusGap
};

// Code 12 makes no widget: the control is the companion of the control before
// it and shares that control's widget.
inline constexpr qint64 kCompanionCode = 12;

// The table's entry for a widget code; nullptr for a code without a widget
// (12 and every code the table does not list).
const WidgetKind* Find(qint64 code);

// The size to embed a new widget of the kind at, and the cursor's advance
// after it; widget is the freshly created widget (its size is its designed size).
int EmbeddedWidth(const WidgetKind& kind, const KVControlContainer& widget);
int EmbeddedHeight(const WidgetKind& kind, const KVControlContainer& widget);
int Advance(const WidgetKind& kind, const KVControlContainer& widget);

}  // namespace WidgetFactory
