#include "comm/Link.h"

#include "data/TextNumbers.h"

namespace zmt {

namespace {

// In the order the open-link guard asks them.
constexpr LinkMedium kMedia[kMediaCount] = {
    {kCardRs485, "RS-485", true, true, 200, kTextSerialNotOpen, kTextSerialNotOpen,
     kTextSerialNotOpen, kTextSerialOpen, kTextSerialOpen, kTextSerialOpen},
    {kCardCan, "CAN", false, true, 100, kTextCanOrUsbNotOpen, kTextCanOrUsbNotOpen,
     kTextCanOrUsbNotOpen, kTextCanOrUsbOpen, kTextCanOrUsbOpen, kTextCanOrUsbOpen},
    {kCardUsb, "USB", false, false, 200, kTextUsbOpenFailed, kTextCanOrUsbNotOpen,
     kTextUsbNotConnected, kTextCanOrUsbOpen, kTextUsbOpen, kTextSerialOpen},
};

}  // namespace

const LinkMedium& MediumAt(int index) {
    return kMedia[index >= 0 && index < kMediaCount ? index : 0];
}

const LinkMedium& MediumOf(int cardType) {
    for (const LinkMedium& m : kMedia)
        if (m.cardType == cardType) return m;
    return kMedia[0];
}

}  // namespace zmt
