#pragma once
#include "ControlAudLevelBase.h"

// The three layouts of the audio level widget. All are 120 x 230 and behave
// alike; they differ in their channel toggles.

// Widget code 21: eight channels "1" to "8" in two columns. Channels 5 to 8
// lie above Tie and Invert among the assignment flags.
class ControlAudLevel8 : public ControlAudLevelBase {
  Q_OBJECT
 public:
  ControlAudLevel8();
};

// Widget code 14 on most models: four channels "Ch 1" to "Ch 4".
class ControlAudLevel : public ControlAudLevelBase {
  Q_OBJECT
 public:
  ControlAudLevel();
};

// Widget code 27, and code 14 on the two-channel models: "Ch 1" and "Ch 2".
class ControlAudLevel2 : public ControlAudLevelBase {
  Q_OBJECT
 public:
  ControlAudLevel2();
};
