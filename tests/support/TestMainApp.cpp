#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "app/App.h"

// For tests of code that reaches the application object (registry, main
// window): the real App is made, but its start-up sequence is not run.
int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!prepareTestEnvironment(home)) return 2;
  App app(argc, argv);
  finishTestEnvironment();
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
