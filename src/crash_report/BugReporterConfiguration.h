#pragma once
#include <QString>

// The crash reporter's user-visible texts, each looked up by the key
// "BugReporterConfiguration.<name>" in the given language (empty: the user's
// current one) and falling back to its default text; and the program's state
// as a report gives it.
namespace BugReporterConfiguration {

// name, default text
#define KORVEL_BUG_REPORTER_TEXTS(X)                                                                   \
  X(kBugReporterTitle, "Korvel Control Bug Reporter")                                                 \
  X(kReasonException, "")                                                                             \
  X(kTabPanelDescription, "Description")                                                              \
  X(kTabPanelYourDetails, "Your details")                                                             \
  X(kNameLabel, "Name")                                                                               \
  X(kEmailLabel, "E-Mail Address")                                                                    \
  X(kCompanyLabel, "Your Company:")                                                                   \
  X(kComputer, "Your Computer:")                                                                      \
  X(kProduct, "Product:")                                                                             \
  X(kClassification, "Classification:")                                                               \
  X(kCommentLabel, "Comments:")                                                                       \
  X(kReproduce, "Steps to reproduce:")                                                                \
  X(kClassificationNotSet, "Not set")                                                                 \
  X(kClassificationCrash, "Crash")                                                                    \
  X(kClassificationApplicationFreezed, "Application freezed")                                         \
  X(kClassificationDataLoss, "Data loss")                                                             \
  X(kClassificationSecurityProblem, "Security problem")                                               \
  X(kClassificationPerformance, "Performance")                                                        \
  X(kClassificationUserInterface, "User interface")                                                   \
  X(kClassificationUsability, "Usability")                                                            \
  X(kClassificationBug, "Bug")                                                                        \
  X(kClassificationImportantBug, "Important bug")                                                     \
  X(kSend, "Send")                                                                                    \
  X(kSave, "Save...")                                                                                 \
  X(kCancel, "Cancel")                                                                                \
  X(kInternetTrouble,                                                                                 \
    "There is a problem with the internet connection. You can now save the report and send it "      \
    "manually by email.")                                                                             \
  X(kFailedToCreateTextFile, "Failed to create text file.")                                           \
  X(kFileSaved, "The file was saved. Please email it to %. Thank you.")

#define KORVEL_DECLARE_TEXT(name, text) QString name(const QString& language = QString());
KORVEL_BUG_REPORTER_TEXTS(KORVEL_DECLARE_TEXT)
#undef KORVEL_DECLARE_TEXT

// The program's state: "Run Time: " and the seconds, " Connected Korvels:",
// one line per device, "Recent Log:" and the recent log lines, the lines
// parted by carriage returns. In the report-only process it is the state that
// the failed process handed over.
QString QueryApplicationState();
}  // namespace BugReporterConfiguration
