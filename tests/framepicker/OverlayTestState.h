#pragma once
#include <QByteArray>
#include <QString>

#include "core/PrefManager.h"
#include "framepicker/App.h"

// The selection the overlay tests start from: the frame 100..500 x 100..400
// in 4:3 on the first screen, a 1920 x 1080 picture, no register stored, the
// frame unlocked, in the colour given.
inline void SetTestSelection(quint32 frameColour) {
  PrefManager::InitPrefs(App::kPreferenceFile);
  PrefManager::SetPref(QStringLiteral("selectFrameLock"), QStringLiteral("unlocked"));
  App* a = theApp();
  a->cropLeft = 100;
  a->cropRight = 500;
  a->cropTop = 100;
  a->cropBottom = 400;
  a->aspect = 0;
  a->screenWidth = 1920;
  a->screenHeight = 1080;
  a->activeRegister = QByteArray(2, '\0');
  a->outputScreen = 0;
  a->frameColor = frameColour;
  a->quitRequested = false;
}
