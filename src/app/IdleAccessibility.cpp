#include "IdleAccessibility.h"

#include <QAccessible>
#include <QAccessibleInterface>

namespace IdleAccessibility {
namespace {

// Reports itself invalid, so an announcement that finds it goes no further
// (Qt drops events whose interface is invalid). Qt's cache owns and deletes
// it, with its object or when the stand-ins are dropped.
class StandIn final : public QAccessibleInterface {
 public:
  explicit StandIn(QObject* object);
  ~StandIn() override;

  bool isValid() const override { return false; }
  QObject* object() const override { return object_; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text) const override { return {}; }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::NoRole; }
  QAccessible::State state() const override { return {}; }

  StandIn* next = nullptr;
  StandIn* previous = nullptr;

 private:
  QObject* object_;
};

// The live stand-ins, linked through themselves so keeping track of them
// costs no allocation of its own.
StandIn* liveHead = nullptr;

StandIn::StandIn(QObject* object) : object_(object) {
  next = liveHead;
  if (liveHead) liveHead->previous = this;
  liveHead = this;
}

StandIn::~StandIn() {
  if (previous) previous->next = next;
  else liveHead = next;
  if (next) next->previous = previous;
}

QAccessibleInterface* standInFactory(const QString&, QObject* object) {
  // Listening: Qt's own factories build the real interface.
  if (QAccessible::isActive()) return nullptr;
  return new StandIn(object);
}

class DropStandInsOnActivation final : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool active) override {
    if (!active) return;
    // Deleting through the cache removes each from it and, by the stand-in's
    // own destructor, from the list.
    while (liveHead) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(liveHead));
  }
};

}  // namespace

void install() {
  static DropStandInsOnActivation observer;
  // Factories are asked newest first; taken out and put back, ours is the
  // newest again even if Qt's own was installed once more since.
  QAccessible::removeFactory(standInFactory);
  QAccessible::installFactory(standInFactory);
  QAccessible::installActivationObserver(&observer);
}

int standInCount() {
  int count = 0;
  for (const StandIn* standIn = liveHead; standIn; standIn = standIn->next) ++count;
  return count;
}

}  // namespace IdleAccessibility
