/*
 * Routes link notices to one process-wide sink, or to stderr while none is installed.
 */
#include "comm/LinkNotice.h"

#include <atomic>
#include <cstdio>

namespace zmt {

namespace {
std::atomic<LinkNoticeSink*> gSink{nullptr};
}

void SetLinkNoticeSink(LinkNoticeSink* sink) {
    gSink = sink;
}

void PostLinkNotice(const std::string& text, const std::string& caption) {
    // The pointer is loaded once, so the sink tested is the sink called even if another thread
    // replaces it meanwhile.
    if (LinkNoticeSink* sink = gSink.load()) {
        sink->LinkNotice(text, caption);
        return;
    }
    StderrNoticeSink().LinkNotice(text, caption);
}

void StderrNoticeSink::LinkNotice(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace zmt
