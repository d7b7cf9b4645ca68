#pragma once
// The program's road from the workers to the UI thread: each change notice becomes a task
// of the main window's paint manager, which runs its tasks on the UI thread first in,
// first out, so the notices are applied in the order they were posted.

#include <functional>
#include <mutex>

#include "core/ChangeNotice.h"
#include "ui/PaintManager.h"

namespace zmt {

class UiNoticePoster : public NoticePoster {
  public:
    using Apply = std::function<void(const ChangeNotice&)>;

    // `manager` outlives the poster; `apply` runs on the UI thread.
    UiNoticePoster(ui::PaintManager& manager, Apply apply)
        : manager_(manager), apply_(std::make_shared<Apply>(std::move(apply))) {}
    ~UiNoticePoster() override { Close(); }

    void Post(ChangeNotice notice) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!apply_) return;
        // The task holds the applier weakly: after Close, tasks still queued do nothing.
        std::weak_ptr<Apply> apply = apply_;
        manager_.PostTask([apply, n = std::move(notice)] {
            if (auto a = apply.lock()) (*a)(n);
        });
    }
    // Later notices are dropped, queued ones do nothing. UI thread.
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        apply_.reset();
    }

  private:
    ui::PaintManager& manager_;
    std::mutex mutex_;  // protects apply_
    std::shared_ptr<Apply> apply_;
};

}  // namespace zmt
