#pragma once
// Stand-in for the UI library's container until the library's core lands here: the
// communication cards derive from it.

namespace zmt::ui {

class ContainerUI {
public:
    virtual ~ContainerUI() = default;
};

}  // namespace zmt::ui
