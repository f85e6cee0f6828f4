#pragma once

namespace karvo {

// Assistive technology activates a button through its accessible action: "Press", or
// "Toggle" for a checkable one. Qt's own interface answers "Toggle" with toggle(), which
// flips the checked state without clicked(): a switch, chip or segment would show a state
// its owner never saw, sent or stored. This interface, used for every button of the app
// (a QAbstractButton of this namespace), runs each action through click(), the path of the
// mouse and of Space and Enter. Installing it more than once does nothing.
void installButtonAccessibility();

} // namespace karvo
