// Command lines of the automation socket from anywhere: parsing never fails hard, a control
// name of any form resolves or not without harm, and every error reply is one line of valid
// UTF-8 JSON, whatever bytes came in.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/JsonText.h"
#include "ui/LayoutBuilder.h"
#include "ui/PaintManager.h"
#include "ui/automation/CommandParser.h"

namespace {

constexpr const char* kLayout = R"(<Window size="200,100"><VerticalLayout>
<Button name="a" text="Read all" /><Label text="x" /><Button name="b" text="" />
<HorizontalLayout><Edit name="e" /></HorizontalLayout></VerticalLayout></Window>)";

bool IsValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = zmt::Utf8SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zmt::ui;
    static PaintManager* pm = [] {
        static ManualClock clock;
        auto* m = new PaintManager(&clock);
        LayoutBuilder builder;
        m->AttachDialog(builder.BuildText(kLayout, "fuzz.xml", nullptr, m));
        return m;
    }();
    std::string line(reinterpret_cast<const char*>(data), size);
    automation::ParsedCommand c = automation::ParseCommand(line);
    if (!c.name.empty()) automation::FindControlBySpec(pm->GetRoot(), c.name);
    if (c.verb == "key" && c.error.empty()) {
        // Typed into the edit box, as the server does with the control's window.
        if (ControlUI* edit = pm->FindControl("e")) edit->SetFocus();
        std::string keyError;
        if (!automation::SendKeys(pm, c.arg, keyError)) std::abort();
    }
    std::string reply = automation::ErrorReply(c.error.empty() ? line : c.error);
    if (!IsValidUtf8(reply) || reply.find('\n') != std::string::npos ||
        reply.rfind("{\"ok\":false,\"error\":\"", 0) != 0 || reply.back() != '}')
        std::abort();
    for (unsigned char ch : reply)
        if (ch < 0x20) std::abort();
    return 0;
}
