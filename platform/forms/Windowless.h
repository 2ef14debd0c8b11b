// How the form runtime stacks its controls: a windowless control (a label, an image, a shape or
// a line) is drawn on its container's own surface, so every windowed sibling (a button, a
// picture box, a text box, a list, a frame) lies above it, takes the clicks wherever the two
// overlap and hides it there, in whatever order the form made them. Among themselves the
// windowless controls keep the order they were made in, the later on top.
//
// Use: the windowless kinds call makeWindowless(*this) when they are made and again when they
// move to another container; a shape a form draws with a plain widget calls it itself.
#pragma once

class QWidget;

namespace vix::forms {

// Marks the control as windowless and puts it below its windowed siblings, above the other
// windowless ones.
void makeWindowless(QWidget& control);
bool isWindowless(const QWidget& control);

}  // namespace vix::forms
