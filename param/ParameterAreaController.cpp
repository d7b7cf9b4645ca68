#include "param/ParameterAreaController.h"

namespace zmt {

void ParameterAreaController::Apply(const ParameterValueNotice& notice) {
    if (generation_ && notice.generation != generation_()) return;  // for an older list
    ++applied_;
    if (sink_) sink_(notice);
}

}  // namespace zmt
