#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framepicker/App.h"
#include "support/TestEnvironment.h"

// Framepicker's application object is made, but its start-up sequence is not
// run: tests drive its parts one by one.
int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!prepareTestEnvironment(home)) return 2;
  App app(argc, argv);
  finishTestEnvironment();
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
