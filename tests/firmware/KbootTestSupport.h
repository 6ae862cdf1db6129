#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "firmware/BLHostRunner.h"
#include "firmware/kbootModule.h"
#include "platform/Dialogs.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "windows/kbootWindow.h"

namespace kboottest {

// Records every run and pause instead of starting a process or waiting; a
// run's answer comes from the table by the command word (the third argument).
class RecordingRunner : public BLHostRunner {
 public:
  struct Run {
    QString program;
    QStringList arguments;
  };
  Result run(const QString& program, const QStringList& arguments, int) override {
    runs.push_back({program, arguments});
    events.append(QStringLiteral("run ") + arguments.value(2));
    if (onRun) onRun();
    const auto answer = answers.find(arguments.value(2));
    return answer != answers.end() ? answer->second : Result{0, "ok\n", {}};
  }
  void pause(int ms) override {
    pauses.push_back(ms);
    events.append(QStringLiteral("pause %1").arg(ms));
  }
  QStringList commands() const {
    QStringList out;
    for (const Run& r : runs) out.append(r.arguments.value(2));
    return out;
  }

  std::vector<Run> runs;
  std::vector<int> pauses;
  QStringList events;
  std::map<QString, Result> answers;
  std::function<void()> onRun;
};

// Installs a recording runner and scripted dialogs for one test and leaves
// the module as it found it (no window, empty texts).
struct KbootFixture {
  KbootFixture() {
    auto r = std::make_unique<RecordingRunner>();
    runner = r.get();
    BLHostRunner::setInstance(std::move(r));
    auto d = std::make_unique<ScriptedDialogs>();
    dialogs = d.get();
    Dialogs::setInstance(std::move(d));
    reset();
  }
  ~KbootFixture() {
    reset();
    BLHostRunner::setInstance(nullptr);
    Dialogs::setInstance(nullptr);
  }
  static void reset() {
    delete kbootModule::kbootWin.data();
    kbootModule::kbootWin = nullptr;
    kbootModule::localFilePath.clear();
    kbootModule::fileURL.clear();
    kbootModule::serialNumber.clear();
    kbootModule::hwVersion.clear();
  }
  // A hidden window as the module's, as a manual start leaves it.
  kbootWindow* window() {
    if (!kbootModule::kbootWin) kbootModule::kbootWin = new kbootWindow();
    return kbootModule::kbootWin;
  }
  QStringList messages() const {
    QStringList out;
    for (const auto& r : dialogs->records)
      if (r.kind == QLatin1String("message")) out.append(r.text);
    return out;
  }

  RecordingRunner* runner = nullptr;
  ScriptedDialogs* dialogs = nullptr;
};

}  // namespace kboottest
