#include <gtest/gtest.h>

#include <QCoreApplication>

#include "TestEnvironment.h"

// For tests of libraries that link no widget toolkit.
int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!prepareTestEnvironment(home)) return 2;
  QCoreApplication app(argc, argv);
  finishCoreTestEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
