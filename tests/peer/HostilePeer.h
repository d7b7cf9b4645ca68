#pragma once
// A drive of the tests' own that misbehaves on purpose, on a pseudo-terminal: it answers
// Modbus RTU reads (function 3) and writes (function 6) like a drive whose every register
// holds its own address, and then does what it was asked to do wrong: answer twice, answer
// late, stay silent, or flood the line with random bytes. The link under test opens
// Path() like any serial port; a value it reports is right when it equals
// HostilePeer::ValueOf(register).
//
//   test::HostilePeer peer({.kind = test::PeerKind::Twice, .secondAfterMs = 5});
//   ... open peer.Path(), read, compare with HostilePeer::ValueOf ...
//
// The peer answers every request it hears from its own thread, in the order the answers
// fall due, whatever it is still sending: a late answer to one request and the answer to
// the next may cross, as they would on a line with a slow drive.

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>

namespace zmt::test {

enum class PeerKind {
    Normal,  // one answer, answerDelayMs after the request
    Twice,   // two answers, the second secondAfterMs after the first
    Late,    // one answer, lateMs after the request
    Silent,  // no answer
    Flood,   // no answer; random bytes all the time
    // Leaves the first transmission of every request unanswered and answers its resend
    // with the previous request's answer first and its own right after (a stale copy that
    // fits the resend as well as its own answer does).
    StaleBeforeResend,
};

struct PeerBehaviour {
    PeerKind kind = PeerKind::Normal;
    int answerDelayMs = 1;  // the drive's own answer time (Normal, Twice)
    int secondAfterMs = 0;  // Twice
    int lateMs = 0;         // Late
    std::set<int> stations{1};
};

class HostilePeer {
  public:
    explicit HostilePeer(PeerBehaviour behaviour);
    ~HostilePeer();
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    // The device to open (empty when no pseudo-terminal could be made).
    const std::string& Path() const { return path_; }
    // Requests heard so far (for one of its stations, with a correct CRC).
    uint64_t Requests() const { return requests_.load(); }
    // Every register holds its own address.
    static uint16_t ValueOf(uint16_t reg) { return reg; }

  private:
    void Run();

    PeerBehaviour behaviour_;
    int master_ = -1;
    int slave_ = -1;  // held open so the line stays up while no link has it open
    int stopPipe_[2] = {-1, -1};
    std::string path_;
    std::atomic<uint64_t> requests_{0};
    std::thread thread_;
};

}  // namespace zmt::test
