#pragma once

class QObject;

// The windows the start-up creates after the splash, in the program's order: the main window (with its
// creation steps), the data module, the database error report, the connection settings, the request log,
// the exchange gateway and the system talk window, each into its global reference and wired to the others.
void CreateStartUpWindows(QObject *dataModuleOwner, int minimumSplashSeconds);
// Deletes them, the last created first (tests build the program anew for each case).
void DeleteStartUpWindows();
