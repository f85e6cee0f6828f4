#pragma once

namespace karvo {

// Shift+F10 opens the context menu of the focused control, as the Menu key does: the
// keyboard's way to every context menu of the app, stock text fields included, on
// keyboards without a Menu key. The control gets a keyboard context menu event at its text
// cursor (or its centre). Installing it more than once does nothing.
void installKeyboardContextMenu();

} // namespace karvo
