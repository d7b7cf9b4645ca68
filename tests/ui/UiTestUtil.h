#pragma once
// Helpers of the UI core tests: build a layout text into a window of a given size, and a
// receiver that records every notification as "type:sender-name".

#include <memory>
#include <string>
#include <vector>

#include "ui/LayoutBuilder.h"
#include "ui/Notify.h"
#include "ui/PaintManager.h"

namespace zmt::ui::test {

struct Recorder : NotifyReceiver {
    std::vector<std::string> seen;
    void Notify(Notification& msg) override {
        seen.push_back(msg.type + ":" + (msg.sender ? msg.sender->GetName() : std::string("?")));
    }
    // Notifications of these types only, in order.
    std::vector<std::string> Only(std::initializer_list<std::string> types) const {
        std::vector<std::string> out;
        for (const auto& s : seen)
            for (const auto& t : types)
                if (s.compare(0, t.size() + 1, t + ":") == 0) out.push_back(s);
        return out;
    }
};

// A window built from layout text and laid out at `size`.
struct Window {
    ManualClock clock;
    PaintManager pm{&clock};
    LayoutBuilder builder;
    Recorder recorder;

    explicit Window(const std::string& xml, Size size = {400, 300},
                    ControlFactory* factory = nullptr) {
        auto root = builder.BuildText(xml, "test.xml", factory, &pm);
        if (root) pm.AttachDialog(std::move(root));
        pm.AddNotifier(&recorder);
        pm.SetClientSize(size);
        pm.Pump();
    }
    template <class T = ControlUI>
    T* Find(const std::string& name) {
        return dynamic_cast<T*>(pm.FindControl(name));
    }
    Rect RectOf(const std::string& name) {
        ControlUI* c = pm.FindControl(name);
        return c ? c->GetPos() : Rect{-1, -1, -1, -1};
    }
};

}  // namespace zmt::ui::test
