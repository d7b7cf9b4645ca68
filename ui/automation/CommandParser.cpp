/*
 * Turns command lines into parsed commands and resolves control specs. ParseCommand splits a line
 * with TakeToken and TakeRest and checks each verb's arguments. FindControlBySpec finds a control
 * through WalkTree by text, by class position or by name. SendKeys checks key strings when given
 * no paint manager and types them when given one, and ErrorReply builds the failure line the
 * server answers.
 */
#include "ui/automation/CommandParser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

#include "core/JsonText.h"
#include "ui/ContainerUI.h"
#include "ui/PaintManager.h"
#include "ui/UiEvent.h"

namespace zmt::ui::automation {

namespace {

// wait accepts no value larger than this, in milliseconds.
constexpr int kMaxWaitMs = 60000;

// Each byte goes through unsigned char, so bytes above 127 never reach tolower as negative values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Every control under `root` in tree order (the raw tree: a list's header and body, a tree
// node's row and child box), stopping when `visit` answers true.
bool WalkTree(ControlUI* root, const std::function<bool(ControlUI*)>& visit) {
    if (!root) return false;
    if (visit(root)) return true;
    // The qualified ContainerUI:: calls skip any override of GetCount and GetItemAt, so derived
    // containers are walked through their raw child list.
    auto* container = static_cast<ContainerUI*>(root->GetInterface("Container"));
    if (!container) return false;
    for (int i = 0; i < container->ContainerUI::GetCount(); ++i)
        if (WalkTree(container->ContainerUI::GetItemAt(i), visit)) return true;
    return false;
}

// The next token of `line` from `pos`: up to a space, where double quotes group spaces
// into the token (the quotes themselves are dropped).
std::string TakeToken(const std::string& line, size_t& pos) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    std::string token;
    bool quoted = false;
    for (; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            // A quote toggles grouping anywhere in the token: a"b c"d gives the single token ab
            // cd, and an unclosed quote runs to the end of the line.
            quoted = !quoted;
            continue;
        }
        if (c == ' ' && !quoted) break;
        token.push_back(c);
    }
    return token;
}

// The rest of `line` from `pos`, without its leading spaces and without quotes around it.
std::string TakeRest(const std::string& line, size_t& pos) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    std::string rest = line.substr(std::min(pos, line.size()));
    pos = line.size();
    // Quotes are dropped only when they open and close the whole rest: "Read all" gives Read all,
    // while a "b" keeps its quotes.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
    return rest;
}

}  // namespace

ControlUI* FindControlBySpec(ControlUI* root, const std::string& spec) {
    if (!root || spec.empty()) return nullptr;
    ControlUI* found = nullptr;
    // text=TEXT: the first control in tree order showing that text (a visible one first).
    if (spec.rfind("text=", 0) == 0) {
        const std::string text = spec.substr(5);
        ControlUI* hidden = nullptr;
        WalkTree(root, [&](ControlUI* c) {
            // A hidden match is kept as a fallback and is answered only when no visible control in
            // the tree has that text.
            if (c->GetText() != text) return false;
            if (c->IsVisible()) {
                found = c;
                return true;
            }
            if (!hidden) hidden = c;
            return false;
        });
        return found ? found : hidden;
    }
    // CLASS#N: the control of that class at position N (from 0) in tree order.
    size_t hash = spec.rfind('#');
    // hash > 0 requires a class, and digits must follow the '#', at most 9 of them so atoi stays
    // within int. Button#2 picks the third Button in tree order. Anything else, or a count beyond
    // the last match, falls through to a name lookup, so a control named X#1 is still found.
    if (hash != std::string::npos && hash > 0 && hash + 1 < spec.size() &&
        spec.find_first_not_of("0123456789", hash + 1) == std::string::npos &&
        spec.size() - hash - 1 <= 9) {
        const std::string cls = spec.substr(0, hash);
        int wanted = std::atoi(spec.c_str() + hash + 1);
        WalkTree(root, [&](ControlUI* c) {
            // Class names compare without regard to case; names compare exactly.
            if (!EqualsIgnoringCase(c->GetClass(), cls)) return false;
            if (wanted-- == 0) {
                found = c;
                return true;
            }
            return false;
        });
        if (found) return found;
    }
    // A name.
    WalkTree(root, [&](ControlUI* c) {
        if (c->GetName() != spec) return false;
        found = c;
        return true;
    });
    return found;
}

// With pm null the keys are only checked. Plain characters are collected and typed together, and
// flushed before each {NAME}: ab{ENTER}c types ab, presses Return, then types c. Key names match
// only in upper case, and a stray } is typed as text.
bool SendKeys(PaintManager* pm, const std::string& keys, std::string& error) {
    static const std::pair<const char*, int> kNamed[] = {
        {"ENTER", kKeyReturn}, {"RETURN", kKeyReturn}, {"TAB", kKeyTab},   {"ESC", kKeyEscape},
        {"BACK", kKeyBack},    {"DEL", kKeyDelete},    {"LEFT", kKeyLeft}, {"RIGHT", kKeyRight},
        {"UP", kKeyUp},        {"DOWN", kKeyDown},     {"HOME", kKeyHome}, {"END", kKeyEnd},
        {"SPACE", kKeySpace}};
    std::string text;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == '{') {
            size_t close = keys.find('}', i);
            if (close == std::string::npos) {
                error = "unclosed { in keys";
                return false;
            }
            std::string name = keys.substr(i + 1, close - i - 1);
            int key = 0;
            for (auto& [n, k] : kNamed)
                if (name == n) key = k;
            if (!key) {
                error = "unknown key {" + name + "}";
                return false;
            }
            if (pm && !text.empty()) pm->TypeText(text);
            text.clear();
            if (pm) pm->Key(key);
            i = close;
        } else {
            text.push_back(keys[i]);
        }
    }
    if (pm && !text.empty()) pm->TypeText(text);
    return true;
}

ParsedCommand ParseCommand(const std::string& rawLine) {
    ParsedCommand c;
    std::string line = rawLine;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    size_t pos = 0;
    c.verb = TakeToken(line, pos);
    const std::string& v = c.verb;
    if (v.empty()) {
        c.error = "empty command";
    } else if (v == "windows") {
    } else if (v == "tree" || v == "cuts") {
        // The window name is optional here; an empty rest means the top window.
        c.name = TakeRest(line, pos);
    } else if (v == "answer") {
        c.arg = TakeRest(line, pos);
        if (c.arg.empty()) c.error = "usage: answer RESULT";
    } else if (v == "wait") {
        c.arg = TakeToken(line, pos);
        char* endp = nullptr;
        // endp must reach the end, so 10ms or 1.5 is refused; 0 to 60000 is accepted.
        long ms = std::strtol(c.arg.c_str(), &endp, 10);
        if (c.arg.empty() || *endp != '\0' || ms < 0 || ms > kMaxWaitMs)
            c.error = "wait takes 0 to 60000 ms";
        else
            c.waitMs = static_cast<int>(ms);
    } else if (v == "screenshot") {
        c.arg = TakeToken(line, pos);
        c.name = TakeRest(line, pos);
        if (c.arg.empty()) c.error = "usage: screenshot FILE.png [WINDOW]";
    } else if (v == "click" || v == "rclick" || v == "dblclick" || v == "text") {
        c.name = TakeRest(line, pos);
        if (c.name.empty()) c.error = "usage: " + v + " NAME";
    } else if (v == "notify") {
        c.arg = TakeToken(line, pos);
        c.name = TakeRest(line, pos);
        if (c.arg.empty() || c.name.empty()) c.error = "usage: notify TYPE NAME";
    } else if (v == "settext" || v == "select" || v == "key") {
        // NAME is a single token here, so a name with spaces must be quoted; the rest of the line
        // is the text, the index or the keys.
        c.name = TakeToken(line, pos);
        c.arg = TakeRest(line, pos);
        if (c.name.empty())
            c.error = "usage: " + v + " NAME ...";
        else if (v == "select" && c.arg.empty())
            c.error = "usage: select NAME INDEX";
        else if (v == "key") {
            std::string keyError;
            // Keys are checked now, so a bad key name is answered as an error instead of failing
            // unseen in the posted input task.
            if (!SendKeys(nullptr, c.arg, keyError)) c.error = keyError;
        }
    } else {
        c.error = "unknown command " + v;
    }
    return c;
}

// The text is escaped, so quotes or backslashes in a name keep the reply valid JSON.
std::string ErrorReply(const std::string& text) {
    return "{\"ok\":false,\"error\":\"" + JsonEscape(text) + "\"}";
}

}  // namespace zmt::ui::automation
