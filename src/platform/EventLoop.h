#pragma once

// Chooses Qt's own event dispatcher over GLib's for the application object
// about to be made; pass the program's argc through it to QApplication's
// constructor, and call RestoreEventLoopEnvironment() once the object is
// made.
//
// Why: GLib's dispatcher writes its wake-up descriptor for every posted
// event, and every widget made posts one (its polish request), so building a
// panel of a few thousand widgets spent a system call on each. Qt's own
// dispatcher writes once until the loop runs again. Nothing of the program
// needs GLib's main context.
int& ChooseEventDispatcher(int& argc);

// Leaves the environment as the program found it, so the programs it starts
// pick their own dispatcher.
void RestoreEventLoopEnvironment();
