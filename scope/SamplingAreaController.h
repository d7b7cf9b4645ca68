#pragma once
// The sampling panel's controller in the main window: the sampling notices of the monitor
// service go to the oscilloscope page (on the UI thread, in posting order).

#include <functional>

#include "core/ChangeNotice.h"

namespace zmt {

// The sampling panel: its notices go to the oscilloscope page (the sink).
class SamplingAreaController {
  public:
    void SetNoticeSink(std::function<void(const SamplingNotice&)> sink) { sink_ = std::move(sink); }
    void Apply(const SamplingNotice& notice) {
        if (sink_) sink_(notice);
    }

  private:
    std::function<void(const SamplingNotice&)> sink_;
};

}  // namespace zmt
