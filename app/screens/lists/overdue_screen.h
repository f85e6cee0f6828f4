#pragma once

#include "screens/lists/task_list_screen.h"

namespace karvo {

// The overdue tasks of the task state.
class OverdueScreen : public TaskListScreen {
public:
    explicit OverdueScreen(const ViewEnv &env, QWidget *parent = nullptr)
        : TaskListScreen(env, Kind::overdue, parent)
    {
    }
};

} // namespace karvo
