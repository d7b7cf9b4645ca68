#pragma once
// The program's road from the workers to the UI thread: change notices wait in one queue
// and a task of the main window's paint manager applies them on the UI thread, first in,
// first out, so they are applied in the order they were posted.
//
// Notices that arrive while such a task is on its way join it. With a pace (`RunLater`),
// the UI thread also rests for kPace after it applied notices: what arrives meanwhile
// waits and is applied together when the pace ends. A busy bus (hundreds of replies a
// second, each turned into notices by every service) then costs the UI thread one
// wake-up and one paint per pace instead of one per reply; a notice after a quiet spell
// is applied at once.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/ChangeNotice.h"
#include "ui/PaintManager.h"

namespace zmt {

class UiNoticePoster : public NoticePoster {
  public:
    using Apply = std::function<void(const ChangeNotice&)>;
    // Runs `task` once on the UI thread after `delay`. Called on the UI thread.
    using RunLater =
        std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;
    // How long the UI thread rests after applying notices while more keep coming.
    static constexpr std::chrono::milliseconds kPace{20};

    // `manager` outlives the poster; `apply` runs on the UI thread. Without `runLater`
    // every notice is applied as soon as the UI thread gets to it.
    UiNoticePoster(ui::PaintManager& manager, Apply apply, RunLater runLater = {})
        : manager_(manager), shared_(std::make_shared<Shared>()) {
        shared_->apply = std::move(apply);
        shared_->runLater = std::move(runLater);
    }
    ~UiNoticePoster() override { Close(); }

    void Post(ChangeNotice notice) override {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->closed) return;
        shared_->waiting.push_back(std::move(notice));
        PostTaskLocked();
    }
    void PostBatch(std::vector<ChangeNotice> notices) override {
        if (notices.empty()) return;
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->closed) return;
        for (auto& n : notices) shared_->waiting.push_back(std::move(n));
        PostTaskLocked();
    }
    // Later notices are dropped, waiting ones are never applied. UI thread.
    void Close() {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->closed = true;
        shared_->waiting.clear();
    }

  private:
    // What the poster, its tasks and its pace share: they may run after the poster is gone.
    struct Shared {
        std::mutex mutex;  // protects waiting, taskPosted, resting and the setting of closed
        std::deque<ChangeNotice> waiting;
        bool taskPosted = false;  // a task that applies the waiting notices is on its way
        bool resting = false;     // the pace runs: new notices wait for its end
        std::atomic<bool> closed{false};
        // Set at construction, then only used on the UI thread.
        Apply apply;
        RunLater runLater;
    };

    // With shared_->mutex held: one task for everything that waits, unless the pace runs.
    void PostTaskLocked() {
        if (shared_->taskPosted || shared_->resting) return;
        shared_->taskPosted = true;
        std::weak_ptr<Shared> weak = shared_;
        manager_.PostTask([weak] {
            if (auto s = weak.lock()) {
                {
                    std::lock_guard<std::mutex> lock(s->mutex);
                    s->taskPosted = false;
                }
                ApplyWaiting(s);
            }
        });
    }

    // UI thread: applies the waiting notices one at a time (an applier that runs a nested
    // loop, a message box, leaves the rest to a task of that loop, in order), then starts
    // the pace.
    static void ApplyWaiting(const std::shared_ptr<Shared>& s) {
        bool applied = false;
        for (;;) {
            ChangeNotice n;
            {
                std::lock_guard<std::mutex> lock(s->mutex);
                if (s->closed || s->waiting.empty()) break;
                n = std::move(s->waiting.front());
                s->waiting.pop_front();
            }
            s->apply(n);
            applied = true;
        }
        if (!applied || !s->runLater) return;
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            if (s->resting || s->closed) return;
            s->resting = true;
        }
        std::weak_ptr<Shared> weak = s;
        s->runLater(kPace, [weak] {
            auto s = weak.lock();
            if (!s) return;
            {
                std::lock_guard<std::mutex> lock(s->mutex);
                s->resting = false;
            }
            ApplyWaiting(s);  // what came meanwhile; it rests again if there was some
        });
    }

    ui::PaintManager& manager_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace zmt
