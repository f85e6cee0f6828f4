#pragma once

class QAbstractButton;

namespace karvo {

// Many of the kit's buttons keep no state of their own: a click only asks, and the owner
// sets the checked state it decides on. Qt's accessible "Toggle" action flips the checked
// state directly, so an assistive client would see a state the owner never heard of.
// Buttons passed here answer "Press" and "Toggle" with a click instead: mouse, keyboard and
// assistive client take one path. Call it in the button's constructor, before anything asks
// for its accessible interface.
void routeAccessibleActionsToClick(QAbstractButton *button);

} // namespace karvo
