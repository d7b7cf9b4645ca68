/*
 * Builds the text a parameter copy reports: one line for each failed, cancelled or differing write
 * or read-back, and a closing summary of the counts. Every per-parameter line goes through
 * AddressPart, so each one starts "Address=<station>, Fxx.yy" and ends with "\n". The summary line
 * is the only one without its own newline; the caller adds it.
 */
#include "param/CopyReport.h"

#include <cstdio>

namespace zmt {

namespace {

// "F%02d.%02d" of a register address: its group's position and its position in the group.
std::string CodeOf(uint16_t address) {
    char text[16];
    // The high byte is the group and the low byte the position in it: address 0x0312 gives
    // "F03.18". Each part has at most three digits, so the text fits in 16 bytes.
    std::snprintf(text, sizeof text, "F%02d.%02d", address >> 8, address & 0xFF);
    return text;
}

std::string AddressPart(uint32_t station, uint16_t address) {
    return "Address=" + std::to_string(station) + ", " + CodeOf(address);
}

}  // namespace

// The first five counts always appear, even when they are zero. Cancelled and not sent appear only
// when they are above zero: {3,4,11,1,0,2,0} gives "3 stations, 4 parameters, 11 written, 1
// errors, 0 differ after read-back, 2 cancelled".
std::string FormatCopySummary(const CopySummary& s) {
    return std::to_string(s.stations) + " stations, " + std::to_string(s.parameters) +
           " parameters, " + std::to_string(s.written) + " written, " + std::to_string(s.errors) +
           " errors, " + std::to_string(s.differ) + " differ after read-back" +
           (s.cancelled > 0 ? ", " + std::to_string(s.cancelled) + " cancelled" : std::string()) +
           (s.notSent > 0 ? ", " + std::to_string(s.notSent) + " not sent" : std::string());
}

std::string CopyExceptionLine(uint32_t station, uint16_t address, int code) {
    return AddressPart(station, address) + " error ErrCode is " + std::to_string(code) + "\n";
}
std::string CopyNoAnswerLine(uint32_t station, uint16_t address) {
    return AddressPart(station, address) + " no answer\n";
}
std::string CopyReadBackExceptionLine(uint32_t station, uint16_t address, int code) {
    return AddressPart(station, address) + " read-back error ErrCode is " + std::to_string(code) +
           "\n";
}
std::string CopyReadBackNoAnswerLine(uint32_t station, uint16_t address) {
    return AddressPart(station, address) + " read-back no answer\n";
}
std::string CopyCancelledLine(uint32_t station, uint16_t address, bool readBack) {
    // `readBack` picks the wording, so one builder serves both phases of a copy.
    return AddressPart(station, address) + (readBack ? " read-back cancelled\n" : " cancelled\n");
}
std::string CopyDifferLine(uint32_t station, uint16_t address, uint16_t written, uint16_t read) {
    // Both values are printed as unsigned decimals, as the 16-bit register held them.
    return AddressPart(station, address) + " differs after read-back: wrote " +
           std::to_string(written) + ", read " + std::to_string(read) + "\n";
}

}  // namespace zmt
