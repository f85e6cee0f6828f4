#pragma once

#include "theme/theme.h"

namespace karvo {

// Where the home screen stands: the section (in the side menu's numbering, see Section in
// side_menu.h) and the bottom bar's item. Both survive changes of the window's width; each
// layout reads them by its own rules.
struct HomeNavigation {
    // Bottom-bar items, in order.
    enum BottomItem {
        settingsItem = 0,
        searchItem = 1,
        tasksItem = 2,
        notesItem = 3,
        profileItem = 4
    };

    int section = 0;
    int bottomIndex = tasksItem;

    // A tap on bottom-bar item i.
    void tapBottom(int item);
    // A choice in the drawer (compact and medium layouts).
    void chooseInDrawer(int index);
    // A choice in the permanent side menu (expanded layout): the bottom bar is not touched.
    void chooseInSideMenu(int index) { section = index; }
    // After a day was selected: the day view.
    void showDay();
    // The Overdue section; in the compact and medium layouts also the bottom bar's Tasks item.
    void showOverdue(DeviceType layout);

    // The section whose screen the layout shows: in the expanded layout the section itself
    // (anything outside 0…12 is the day view); in the others sections 1, 2, 3, 4, 5, 7, 9
    // and 12 show themselves and any other index defers to the bottom bar.
    int shownSection(DeviceType layout) const;
    // Whether the floating add button shows, and whether it adds a note (else a task).
    bool showsFab(DeviceType layout) const;
    bool fabAddsNote(DeviceType layout) const;
};

} // namespace karvo
