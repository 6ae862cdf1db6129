/*
 * Runs the widget tests, with the environment prepared on a temporary home before the QApplication
 * is made.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "TestEnvironment.h"

int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!prepareTestEnvironment(home)) return 2;
  QApplication app(argc, argv);
  finishTestEnvironment();
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
