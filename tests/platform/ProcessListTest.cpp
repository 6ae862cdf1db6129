#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QProcess>

#include "platform/ProcessList.h"

namespace {
std::optional<QString> nameOf(const QVector<ProcessList::Process>& list, qint64 pid) {
  for (const ProcessList::Process& process : list)
    if (process.pid == pid) return process.name;
  return std::nullopt;
}
}  // namespace

// The single-instance check finds a running copy by the name it set for
// itself, blank included; a process that has ended is gone from the list.
TEST(ProcessList, ListsThisUsersProcessesByTheNameEachSetForItself) {
  char own[17] = {};
  prctl(PR_GET_NAME, own, 0, 0, 0);
  prctl(PR_SET_NAME, "Korvel Control", 0, 0, 0);
  QProcess child;
  child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  const bool started = child.waitForStarted();
  const QVector<ProcessList::Process> running = ProcessList::ofThisUser();
  prctl(PR_SET_NAME, own, 0, 0, 0);
  ASSERT_TRUE(started);

  EXPECT_EQ(nameOf(running, getpid()), QStringLiteral("Korvel Control"));
  EXPECT_EQ(nameOf(running, child.processId()), QStringLiteral("sleep"));
  EXPECT_EQ(ProcessList::ownPid(), getpid());

  const qint64 ended = child.processId();
  child.kill();
  child.waitForFinished();
  EXPECT_EQ(nameOf(ProcessList::ofThisUser(), ended), std::nullopt);
}
