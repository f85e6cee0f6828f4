#pragma once

#include "screens/lists/task_list_screen.h"

namespace karvo {

// The completed tasks of the task state.
class CompletedScreen : public TaskListScreen {
public:
    explicit CompletedScreen(const ViewEnv &env, QWidget *parent = nullptr)
        : TaskListScreen(env, Kind::completed, parent)
    {
    }
};

} // namespace karvo
