/*
 * Counts one parameter read or write batch. Start resets the counts and hands out a fresh origin
 * mark, Expect records each request sent, and TakeAnswered matches replies back to those records.
 * Tally, GiveUpStation and LinkLost add rows to the summary and to done_, and Finish reports the
 * end once done_ reaches maximum_. FormatBatchSummary turns the summary into the status text.
 */
#include "param/RunningBatch.h"

namespace zmt {

namespace {
constexpr int kLanguageChinese = 2;
}  // namespace

std::string FormatBatchSummary(const BatchSummary& s, int language) {
    const bool cn = language == kLanguageChinese;
    std::string text;
    // Each part is joined to the last with a comma. Chinese puts the label before the count and a
    // measure word after it; English puts the count before the label, plural when n is not 1. A
    // write batch with 3 written and 1 exception gives "3 written, 1 exception".
    auto part = [&](int n, const char* en, const char* enPlural, const char* zh) {
        if (!text.empty()) text += cn ? "，" : ", ";
        if (cn) {
            text += zh;
            text += " " + std::to_string(n) + " 个";
        } else {
            text += std::to_string(n) + " " + (n == 1 ? en : enPlural);
        }
    };
    if (s.write) part(s.written, "written", "written", "写入");
    // A read batch always names its read count, even 0; a write batch names it only when some rows
    // were also read.
    if (!s.write || s.read > 0) part(s.read, "read", "read", "读取");
    if (s.exceptions > 0) part(s.exceptions, "exception", "exceptions", "异常");
    if (s.noAnswer > 0) part(s.noAnswer, "no answer", "no answer", "无应答");
    if (s.skipped > 0) part(s.skipped, "skipped", "skipped", "未写入（输入无效）");
    if (s.cancelled > 0) part(s.cancelled, "cancelled", "cancelled", "已取消");
    if (s.notSent > 0) part(s.notSent, "not sent", "not sent", "未发送");
    if (s.notDone > 0) {
        if (s.write)
            part(s.notDone, "not written", "not written", "未写入");
        else
            part(s.notDone, "not read", "not read", "未读取");
    }
    return text;
}

uint16_t RunningBatch::Start(int rows, bool write) {
    maximum_ = rows;
    done_ = 0;
    summary_ = {};
    summary_.write = write;
    expected_.clear();
    running_ = true;
    silentStation_ = -1;
    origin_ = nextOrigin_;
    // The mark wraps from 0xFFFF to kOriginParamBatchFirst rather than to 0, so marks below that
    // first value are never handed to a batch.
    nextOrigin_ =
        nextOrigin_ == 0xFFFF ? kOriginParamBatchFirst : static_cast<uint16_t>(nextOrigin_ + 1);
    return origin_;
}

void RunningBatch::Abandon() {
    running_ = false;
    expected_.clear();
}

void RunningBatch::End() {
    Abandon();
    maximum_ = 0;
    done_ = 0;
}

void RunningBatch::SetRows(int rows) {
    expected_.clear();
    maximum_ = rows;
    done_ = 0;
}

void RunningBatch::Expect(const CommFrame& request, int rows) {
    expected_.push_back({request.macAddress, request.functionCode, request.RegisterAddress(),
                         request.registerCount, rows});
}

bool RunningBatch::TakeAnswered(const ParameterValueNotice& reply, Request& out) {
    const uint16_t address = reply.registerAddress;
    for (auto it = expected_.begin(); it != expected_.end(); ++it) {
        if (it->station != reply.station || it->first != address) continue;
        // A request that was never sent is this batch's only when it carries its mark.
        if (reply.functionCode == kFuncNoAnswer && reply.noAnswerReason != kNoAnswerTimeout &&
            reply.origin != origin_)
            continue;
        const bool fits =
            reply.functionCode == kFuncNoAnswer ||
            (it->function == kFuncRead &&
             (reply.functionCode == kFuncRead || reply.functionCode == kFuncReadException)) ||
            (it->function == kFuncWrite &&
             (reply.functionCode == kFuncWrite || reply.functionCode == kFuncWriteException));
        if (!fits) continue;
        out = *it;
        expected_.erase(it);
        return true;
    }
    return false;
}

void RunningBatch::Tally(int BatchSummary::*count, int rows) {
    summary_.*count += rows;
    done_ += rows;
}

void RunningBatch::GiveUpStation(uint32_t station) {
    int rows = 0;
    for (auto it = expected_.begin(); it != expected_.end();) {
        if (it->station != station) {
            ++it;
            continue;
        }
        rows += it->rows;
        it = expected_.erase(it);
    }
    // Tally advances done_ as well, so a batch whose remaining rows belonged to this station can
    // still reach Finish.
    silentStation_ = static_cast<int>(station);
    Tally(&BatchSummary::notDone, rows);
}

bool RunningBatch::LinkLost() {
    if (!running_) return false;
    int rows = 0;
    for (const Request& r : expected_) rows += r.rows;
    expected_.clear();
    Tally(&BatchSummary::notSent, rows);
    return true;
}

bool RunningBatch::Finish() {
    if (!running_ || done_ < maximum_) return false;
    running_ = false;
    return true;
}

}  // namespace zmt
