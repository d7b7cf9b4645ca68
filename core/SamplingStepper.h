#pragma once
// What the monitor service drives while the work mode is sampling: the oscilloscope's
// exchange. The monitor service owns no sampling state; it hands every reply it pops to
// the stepper and steps it again whenever the stepper can go on without a reply (a request
// to send next), so a run follows the line's speed rather than a clock.

#include "core/ChangeNotice.h"
#include "core/CommFrame.h"

namespace zmt {

class SamplingStepper {
  public:
    virtual ~SamplingStepper() = default;
    // One step of the run on the monitor service thread: `popped` tells whether `frame` is a
    // reply taken from the service's queue in this pass. Notices for the UI go to
    // `notices` (may be null). Answers whether the step did something (sent, stored,
    // changed state); a step that only waits answers false.
    virtual bool StepSampling(bool popped, const CommFrame& frame, NoticePoster* notices) = 0;
    // Milliseconds until the run wants a step even without a reply (a request to re-send
    // after the link gave no answer); 0: at once; kWaitForever (-1): only a reply will do.
    virtual int MsUntilDue() const = 0;
};

}  // namespace zmt
