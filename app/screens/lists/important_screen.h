#pragma once

#include "screens/lists/task_list_screen.h"

namespace karvo {

// The important tasks of the task state.
class ImportantScreen : public TaskListScreen {
public:
    explicit ImportantScreen(const ViewEnv &env, QWidget *parent = nullptr)
        : TaskListScreen(env, Kind::important, parent)
    {
    }
};

} // namespace karvo
