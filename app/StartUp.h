#pragma once

class KShopApplication;
class QObject;

// The windows the start-up creates after the splash, in the program's order: the main window (with its
// creation steps), the data module, the database error report, the connection settings, the request log,
// the exchange gateway and the system talk window, each into its global reference and wired to the others.
void CreateStartUpWindows(QObject *dataModuleOwner, int minimumSplashSeconds);
// Deletes them, the last created first (tests build the program anew for each case).
void DeleteStartUpWindows();
// The program from the splash to the end of its message loop: the start-up windows, the main window's first
// show, the loop, and the local database closed at the end. Returns the program's exit code. Tests that run
// the program shorten the splash's minimum time.
int RunProgram(KShopApplication &app, int minimumSplashSeconds = 3);
