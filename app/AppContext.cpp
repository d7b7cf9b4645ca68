#include "app/AppContext.h"

#include "netview/ZMT_485NetCard.h"
#include "netview/ZMT_CanlinkCard.h"
#include "netview/ZMT_USBCard.h"

namespace zmt {

AppContext::AppContext() {
    // Whether the chosen medium reads a channel's ten samples in one request (RS-485) or
    // one register a request (CAN, USB).
    sampler_.SetMediumReadsBlocks([this] { return links_.ActiveMedium().readsBlocks; });
}

AppContext::~AppContext() {
    bus_.StopWorkers();
    rs485Card_.reset();
    canCard_.reset();
    usbCard_.reset();
    messageTexts_.clear();
}

std::string AppContext::MessageText(int number) const {
    if (number < 0 || static_cast<std::size_t>(number) >= messageTexts_.size()) return {};
    return messageTexts_[number];
}

AppContext& App() {
    static AppContext context;
    return context;
}

void InstallCards(AppContext& context) {
    context.SetRs485Card(Own(std::make_unique<ZMT_485NetCard>(context.Links().Serial())));
    context.SetCanCard(Own(std::make_unique<ZMT_CanlinkCard>(context.Links().Can())));
    context.SetUsbCard(Own(std::make_unique<ZMT_USBCard>(context.Links().Usb())));
}

}  // namespace zmt
