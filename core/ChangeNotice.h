#pragma once
// The one road from a worker to the UI thread. A worker updates the model (devices,
// values) itself and then posts a typed change notice; the UI thread applies the notices
// in the order they were posted. Workers never touch a control.
//
// The poster is injected: the program's poster hands each notice to the UI thread's task
// queue, the command-line tool's writes link notices to stderr, tests collect them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zmt {

// A station answered (any reply but a timeout frame), in normal work mode. A read's
// answer carries its registers (`count` words from `registerAddress`), so what they tell
// of the drive (its alarm code) reaches the bus view whoever asked.
struct StationHeardNotice {
    uint32_t station = 0;
    uint16_t registerAddress = 0;
    uint8_t count = 0;  // words read; 0 for any other answer
    uint16_t words[10] = {};
};

// A request to a station went unanswered at every attempt (a link's timeout frame), in
// normal work mode.
struct StationSilentNotice {
    uint32_t station = 0;
};

// A parameter reply was stored in the devices' records. `generation` is the parameter
// list's generation the reply belongs to: the UI drops notices of an older list.
// A read of several registers (a block read) carries one value per register in `words`,
// `dataLength` bytes of them, from `registerAddress` on; `value` is the first.
struct ParameterValueNotice {
    uint32_t station = 0;
    uint16_t registerAddress = 0;
    uint16_t value = 0;
    int32_t functionCode = 0;
    uint64_t generation = 0;
    uint8_t dataLength = 0;
    uint16_t words[10] = {};
    uint16_t origin = 0;  // the mark of the request answered (CommFrame::origin)
    // A link's no-answer frame (functionCode -1): why (kNoAnswerTimeout, ...Cancelled,
    // ...LinkLost), and for a timeout how many requests in a row to the station have gone
    // unheard.
    uint8_t noAnswerReason = 0;
    uint8_t silentRequests = 0;
};

// Something a link has for the user, such as "ERR_MACADDR".
struct LinkTextNotice {
    std::string text;
    std::string caption;
};

// One monitor row changes (the monitor service turns each reply into these, in reply
// order). A state row: `checked`. A value row: `text`, or, when `failed`, the row keeps
// its last text, is greyed and tells `reason` in its tooltip. A setting row: the drive's
// value as its field shows it (`text`), or, when `failed`, that it could not be read.
// FaultCleared: the drive of `station` reads no alarm any more after it refused a command
// for an active fault (no row).
struct MonitorRowNotice {
    enum class Kind { State, Value, Setting, FaultCleared };
    int groupId = 0;
    uint32_t station = 0;
    Kind kind = Kind::Value;
    int row = 0;
    bool checked = false;
    std::string text;
    bool failed = false;
    std::string reason;     // why it failed, in English: "no answer", "exception 2", ...
    int exceptionCode = 0;  // failed by an exception: its code (0: no exception)
    // A value row's reading as a number (for its trend); none for the alarm row.
    std::optional<double> number;
};

// A drive refused a run command or setting write the monitor area sent (an exception).
struct CommandRefusedNotice {
    uint32_t station = 0;
    uint16_t registerAddress = 0;
    int exceptionCode = 0;
};

// A complete oscilloscope run (scope/ScopeRun.h); shared, never changed once made.
struct ScopeRun;

// The oscilloscope's run: a block of samples came in, the run is complete, the drive
// refused one of its requests (an exception reply), or one request failed at every attempt;
// the last two end the run.
struct SamplingNotice {
    // Failed: one request went unanswered, or was answered wrongly, at every attempt.
    enum class Kind { Progress, Finished, Refused, Failed };
    Kind kind = Kind::Progress;
    int block = 0;                        // blocks fetched so far, 0 to 25
    uint16_t registerAddress = 0;         // Refused, Failed: the register of the request
    int exceptionCode = 0;                // Refused: the drive's exception code
    std::shared_ptr<const ScopeRun> run;  // Finished: the run's settings and samples
    int attempts = 0;                     // Failed: how often the request was sent
    bool noAnswer = false;                // Failed: the last attempt got no answer at all
};

// A reply to a parameter copy (work mode ModeParamCopy) from a destination whose database
// has the addressed group and position: a write echo, a read-back, an exception (its code
// in `exceptionCode`) or a link's no-answer frame.
struct CopyReplyNotice {
    uint32_t station = 0;
    uint16_t registerAddress = 0;
    int32_t functionCode = 0;
    uint16_t value = 0;
    int exceptionCode = 0;
    uint8_t dataLength = 0;
    uint16_t origin = 0;         // the mark of the request answered (CommFrame::origin)
    uint8_t noAnswerReason = 0;  // a no-answer frame's kNoAnswerTimeout, ...Cancelled, ...LinkLost
};

// The open link's channel went away by itself (a USB device or a serial adapter unplugged,
// the far end of a serial line closed, the CAN adapter's socket gone): the link of
// `cardType` no longer reaches the drives and has answered every request it held as not
// sent; the UI closes it and tells the user `reason`, which names the device. Told once
// per link.
struct LinkLostNotice {
    int cardType = 0;
    std::string reason;  // why, in English (for logs and the command-line tool)
    // The device as the user knows it, in no language ("COM1 (/dev/ttyUSB0)", "CAN can0",
    // "USB sim:/tmp/usb.sock"); the program shows it beside its own text.
    std::string device;
};

// A station misbehaves on the line, told once per station and link: it keeps answering
// twice (two devices may share its address), or it keeps answering after the reply timeout
// (`answerMs` is its measured answer time, `timeoutMs` the link's reply timeout).
struct LinkWarningNotice {
    enum class Kind { DuplicateAnswers, LateAnswers };
    Kind kind = Kind::DuplicateAnswers;
    uint32_t station = 0;
    uint32_t answerMs = 0;
    int32_t timeoutMs = 0;
};

using ChangeNotice =
    std::variant<StationHeardNotice, ParameterValueNotice, LinkTextNotice, MonitorRowNotice,
                 CommandRefusedNotice, SamplingNotice, CopyReplyNotice, LinkLostNotice,
                 LinkWarningNotice, StationSilentNotice>;

class NoticePoster {
  public:
    virtual ~NoticePoster() = default;
    // Any thread; returns at once. Notices of one poster are applied in posting order.
    virtual void Post(ChangeNotice notice) = 0;
    // Several notices at once, applied in their order; a poster that can hands them to
    // the UI thread as one task. Any thread.
    virtual void PostBatch(std::vector<ChangeNotice> notices) {
        for (auto& n : notices) Post(std::move(n));
    }
};

}  // namespace zmt
