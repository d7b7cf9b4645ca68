#pragma once
// The network service: a "ServerThread" participant of the frame bus that marks a
// device online whenever a reply from its station arrives in normal work mode. A timeout
// frame names the station that stayed silent and never marks it online. Replies that
// arrive in other work modes are dropped, not kept to be counted later.
//
// Each station heard is posted as a StationHeardNotice (a read's answer with its words),
// each request that went unanswered as a StationSilentNotice; the UI thread applies them
// to the bus view. Without a poster the replies are taken and dropped.

#include <atomic>
#include <cstdint>

#include "core/BusContext.h"
#include "core/BusParticipant.h"
#include "core/ChangeNotice.h"

namespace zmt {

class NetLayerThread : public BusParticipant {
  public:
    // `bus` and `notices` (may be null) outlive the service.
    explicit NetLayerThread(BusContext& bus, NoticePoster* notices = nullptr);
    ~NetLayerThread() override;

    // One cycle of the loop; answers whether a reply was taken.
    bool RunOnce() override;
    void ClearReceiveQueue() { Queue().Clear(); }

  private:
    BusContext& bus_;
    NoticePoster* notices_;  // not owned
};

}  // namespace zmt
