/*
 * Turns raw stack lines into readable ones, finds the stack of a caught exception from the
 * exception object, and looks up texts by locale. The tests are independent, but LocalizedText
 * keeps its texts between static calls, so its test clears them at the end.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Backtrace.h"
#include "platform/LocalizedText.h"
#include "platform/ThrowSite.h"

// Inlined into the test, this would leave no frame of its own name for the catcher to find.
[[gnu::noinline]] void ThrowFromHere() { throw std::runtime_error("here"); }

namespace {

TEST(Backtrace, MangledNamesInStackLinesBecomeReadable) {
  struct Case {
    const char* line;
    const char* readable;
  };
  // Only the mangled name changes; module, offset and address stay. Plain, missing or malformed
  // names come back as they were.
  for (const Case& c : {
           Case{"korvel-control(_ZN3App6notifyEP7QObjectP6QEvent+0x2f) [0x55d0]",
                "korvel-control(App::notify(QObject*, QEvent*)+0x2f) [0x55d0]"},
           Case{"korvel-control(_Z4stepv) [0x1]", "korvel-control(step()) [0x1]"},
           Case{"libc.so.6(+0x271ca) [0x7f]", "libc.so.6(+0x271ca) [0x7f]"},
           Case{"libc.so.6(__libc_start_main+0x85) [0x7f]", "libc.so.6(__libc_start_main+0x85) [0x7f]"},
           Case{"[0x7f]", "[0x7f]"},
           Case{"x(_Zbroken+0x1) [0x2]", "x(_Zbroken+0x1) [0x2]"},
       })
    EXPECT_EQ(Backtrace::demangleLine(c.line), c.readable);
  EXPECT_EQ(Backtrace::demangle(typeid(std::out_of_range).name()), "std::out_of_range");
}

TEST(ThrowSite, TheStackOfAThrowIsKeptForItsCatcher) {
  try {
    ThrowFromHere();
  } catch (const std::exception& error) {
    // The address of the exception is the key, so the catch has to be by reference.
    const std::vector<void*> frames = ThrowSite::framesOf(&error);
    ASSERT_FALSE(frames.empty());
    const QStringList lines = Backtrace::symbolise(frames.data(), int(frames.size()));
    EXPECT_TRUE(lines.filter("ThrowFromHere").size() == 1) << lines.join('\n').toStdString();
  }
}

TEST(LocalizedText, FallsBackFromRegionToLanguageToDefault) {
  LocalizedText::add("pt", "K.kA", "a-pt");
  LocalizedText::add("pt_BR", "K.kA", "a-br");
  EXPECT_EQ(LocalizedText::lookup("K.kA", "a", "pt_BR"), "a-br");
  EXPECT_EQ(LocalizedText::lookup("K.kA", "a", "pt_PT"), "a-pt");
  EXPECT_EQ(LocalizedText::lookup("K.kA", "a", "es"), "a");
  EXPECT_EQ(LocalizedText::lookup("K.kB", "b", "pt"), "b");
  // An empty text counts as none, so pt_BR falls back to pt again.
  LocalizedText::add("pt_BR", "K.kA", "");
  EXPECT_EQ(LocalizedText::lookup("K.kA", "a", "pt_BR"), "a-pt");
  LocalizedText::clear();
}

}  // namespace
