/*
 * Keeps the home screen's two selections in step: section, the content chosen in the drawer, and
 * bottomIndex, the bottom bar item. Each mutator sets both, mapping between items and sections.
 * The queries use the layout to decide which selection rules. In the expanded layout the section
 * alone decides. In other layouts, sections without a bottom item win, and the bottom item decides
 * the rest.
 */
#include "screens/home/home_navigation.h"

#include "screens/home/side_menu.h"

namespace karvo {

void HomeNavigation::tapBottom(int item)
{
    bottomIndex = item;
    // Any item other than settings or notes, such as search or profile, records the tasks section.
    // shownSection then resolves it through bottomIndex.
    section = item == settingsItem ? Section::settings
              : item == notesItem  ? Section::notes
                                   : Section::tasks;
}

void HomeNavigation::chooseInDrawer(int index)
{
    section = index;
    bottomIndex = index == Section::notes      ? notesItem
                  : index == Section::settings ? settingsItem
                                               : tasksItem;
}

void HomeNavigation::showDay()
{
    section = Section::tasks;
    bottomIndex = tasksItem;
}

void HomeNavigation::showOverdue(DeviceType layout)
{
    section = Section::overdue;
    // The expanded layout leaves the bottom index as it was.
    if (layout != DeviceType::expanded)
        bottomIndex = tasksItem;
}

int HomeNavigation::shownSection(DeviceType layout) const
{
    if (layout == DeviceType::expanded)
        return section >= 0 && section <= Section::suggestions ? section : Section::tasks;
    switch (section) {
    case Section::kanban:
    case Section::calendar:
    case Section::important:
    case Section::overdue:
    case Section::completed:
    case Section::trash:
    case Section::statistics:
    case Section::suggestions:
        return section;
    default:
        break;
    }
    // Example: with the section set to tasks and the search item tapped, the search section shows.
    switch (bottomIndex) {
    case settingsItem:
        return Section::settings;
    case searchItem:
        return Section::search;
    case notesItem:
        return Section::notes;
    case profileItem:
        return Section::profile;
    default:
        return Section::tasks;
    }
}

bool HomeNavigation::showsFab(DeviceType layout) const
{
    if (layout == DeviceType::expanded)
        return section == Section::tasks || section == Section::kanban || section == Section::notes;
    // The calendar has its own add button (for the selected day): one per screen.
    return (bottomIndex == tasksItem || bottomIndex == notesItem) &&
           shownSection(layout) != Section::calendar;
}

bool HomeNavigation::fabAddsNote(DeviceType layout) const
{
    if (layout == DeviceType::expanded)
        return section == Section::notes;
    // Outside the expanded layout, only the notes bottom item makes the button add a note.
    return bottomIndex == notesItem;
}

} // namespace karvo
