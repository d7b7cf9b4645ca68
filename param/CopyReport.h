#pragma once
// What a parameter copy reports, line by line, and its closing summary; shared by the copy
// window and the command-line tool.

#include <cstdint>
#include <string>

namespace zmt {

// What a copy run found.
struct CopySummary {
    int stations = 0;
    int parameters = 0;
    int written = 0;    // writes the drives confirmed
    int errors = 0;     // exceptions and writes or read-backs without an answer
    int differ = 0;     // read-backs that gave another value than written
    int cancelled = 0;  // writes and read-backs another command took out of the link's queue
    int notSent = 0;    // writes and read-backs left unsent when the link went away
};
// "3 stations, 4 parameters, 11 written, 1 errors, 0 differ after read-back", then
// ", 2 cancelled" and ", 9 not sent" when there are such.
std::string FormatCopySummary(const CopySummary& summary);

// The lines of "ErrorOutput" (each ends with "\n").
std::string CopyExceptionLine(uint32_t station, uint16_t address, int code);
std::string CopyNoAnswerLine(uint32_t station, uint16_t address);
std::string CopyReadBackExceptionLine(uint32_t station, uint16_t address, int code);
std::string CopyReadBackNoAnswerLine(uint32_t station, uint16_t address);
// A write (or a read-back) another command took out of the link's queue.
std::string CopyCancelledLine(uint32_t station, uint16_t address, bool readBack);
std::string CopyDifferLine(uint32_t station, uint16_t address, uint16_t written, uint16_t read);

}  // namespace zmt
