#pragma once
// The bus view's device cards as the online scan sees them: the cards of the bus view in
// child order, their stations, probe registers and online flags, and the online bar of
// each. UI thread.

#include "comm/OnlineScan.h"
#include "netview/DeviceCards.h"
#include "netview/NetBus.h"
#include "ui/Controls.h"

namespace zmt {

class BusViewScanCards : public ScanCards {
  public:
    // `view` returns the bus view (null while there is none); it outlives this object.
    explicit BusViewScanCards(std::function<NetBus*()> view) : view_(std::move(view)) {}

    int Count() const override {
        NetBus* v = view_();
        return v ? v->CardCount() : 0;
    }
    bool IsInverter(int index) const override {
        ZMT_Inventer* card = Card(index);
        return card && !card->IsServo();
    }
    uint32_t Station(int index) const override {
        ZMT_Inventer* card = Card(index);
        return card ? static_cast<uint32_t>(card->MacAddress()) : 0;
    }
    uint16_t ProbeRegister(int index) const override {
        ZMT_Inventer* card = Card(index);
        return card ? static_cast<uint16_t>(card->ProbeRegister()) : 0;
    }
    int OnlineFlag(int index) const override {
        ZMT_Inventer* card = Card(index);
        return card ? card->GetOnlineFlag() : 0;
    }
    void SetOnlineFlag(int index, int flag) override {
        if (ZMT_Inventer* card = Card(index)) card->SetOnlineFlag(flag);
    }
    void ShowOnline(int index, bool online) override {
        ZMT_Inventer* card = Card(index);
        ui::ControlUI* bar = card ? card->GetItemAt(kCardProgressChild) : nullptr;
        if (bar && bar->GetClass() == "ProgressUI")
            static_cast<ui::ProgressUI*>(bar)->SetValue(online ? 100 : 0);
    }

  private:
    ZMT_Inventer* Card(int index) const {
        NetBus* v = view_();
        return v ? v->CardAt(index) : nullptr;
    }

    std::function<NetBus*()> view_;
};

}  // namespace zmt
