#pragma once

class TFToolWindow;

// Shows a tool window modally over the window that asked (a picker, another tool window) and returns once it
// has closed; it keeps its tab while it shows. A window already open on its own is closed first (its close
// question included) and shown modally once it closed; one that stays open is only brought to the front.
// While the program ends the window is closed without its question, so nothing waits for a person.
void ShowToolWindowModal(TFToolWindow *window);
