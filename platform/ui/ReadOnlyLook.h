#pragma once

class QWidget;

// One rule for every window of the program: a single-line field that cannot be edited (a line edit, a spin
// box, a date or time edit set read-only) shows the face of the window it is in and an arrow pointer, not the
// white of a field to type into and the text pointer; made editable again it gets its field look back. A
// field that paints a colour of its own (a colour edit) keeps it. It takes effect by itself as soon as the
// application object exists (an application-wide event filter); nothing is called per window.
namespace ReadOnlyLook {

// Gives a field the look its read-only state asks for (the filter calls it on the field's first show and on
// every change of the state).
void apply(QWidget *field);

} // namespace ReadOnlyLook
