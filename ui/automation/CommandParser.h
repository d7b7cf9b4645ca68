#pragma once
// The command lines of the automation interface taken apart, and controls found by the
// names those lines give. Pure code on the headless core (no window system), so that the
// fuzz build can drive it with any bytes.
//
// A line is a verb and its operands, separated by spaces; double quotes group spaces into
// one operand. A NAME is a control's name, its class and position in tree order
// ("ZMT_INVENTER#2", the third control of that class) or its text ("text=Read all").

#include <string>

namespace zmt::ui {
class ControlUI;
class PaintManager;
}  // namespace zmt::ui

namespace zmt::ui::automation {

// One command line taken apart: the verb, the control NAME and the argument, or the reason
// the line is not a command.
struct ParsedCommand {
    std::string verb;
    std::string name;
    std::string arg;
    int waitMs = 0;
    std::string error;
};
// Pure parsing, on any thread; never throws.
ParsedCommand ParseCommand(const std::string& line);
// The JSON line answered for an error (valid UTF-8 whatever bytes `text` holds).
std::string ErrorReply(const std::string& text);
// The control `spec` names under `root`: a name, CLASS#N or text=TEXT (see above).
ControlUI* FindControlBySpec(ControlUI* root, const std::string& spec);
// Keys: plain characters are typed; {ENTER} {TAB} {ESC} {BACK} {DEL} {LEFT} {RIGHT} {UP}
// {DOWN} {HOME} {END} {SPACE} are pressed into `pm`. With `pm` null the keys are only
// checked. False with the reason in `error` for an unknown or unclosed {KEY}.
bool SendKeys(PaintManager* pm, const std::string& keys, std::string& error);

}  // namespace zmt::ui::automation
