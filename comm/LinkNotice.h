#pragma once
// Notices a link thread has for the user (such as "ERR_MACADDR"). A link thread never
// waits for the user: it hands the notice to the installed sink and goes on. The program
// installs a sink that posts a message box to the UI thread; the command-line tool's sink
// writes to stderr. Without a sink the notice goes to stderr.

#include <string>

namespace zmt {

class LinkNoticeSink {
  public:
    virtual ~LinkNoticeSink() = default;
    // Called on the link thread; must return at once.
    virtual void LinkNotice(const std::string& text, const std::string& caption) = 0;
};

// The sink stays installed until replaced; it must outlive every link thread.
void SetLinkNoticeSink(LinkNoticeSink* sink);
void PostLinkNotice(const std::string& text, const std::string& caption);

// Writes "caption: text" to stderr.
class StderrNoticeSink : public LinkNoticeSink {
  public:
    void LinkNotice(const std::string& text, const std::string& caption) override;
};

}  // namespace zmt
