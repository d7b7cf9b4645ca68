// The links part of the context: the active link follows the chosen medium, and each
// medium's description holds what the rest of the program asks of it.

#include <gtest/gtest.h>

#include <string>

#include "comm/LinkContext.h"
#include "data/TextNumbers.h"

namespace zmt {
namespace {

// For each of the three card types, choosing it must make the matching link the active one and
// send the timeout and resend count into that medium's settings group and no other.
TEST(LinkContextTest, TheActiveLinkFollowsTheChosenMedium) {
    BusContext bus;
    LinkContext links(bus);
    // Each case pairs a card type with its link and with pointers to its own settings fields, so
    // the loop can check what a setter wrote without knowing which group the setter picked.
    struct Case {
        int cardType;
        Link* link;
        const int32_t* timeout;
        const int32_t* resends;
    } const cases[] = {
        {kCardRs485, &links.Serial(), &links.Settings().serial.commTimeoutMs,
         &links.Settings().serial.resendCount},
        {kCardCan, &links.Can(), &links.Settings().can.commTimeoutMs,
         &links.Settings().can.resendCount},
        {kCardUsb, &links.Usb(), &links.Settings().usb.commTimeoutMs,
         &links.Settings().usb.resendCount},
    };
    // Incrementing before each case gives every medium its own timeout (301, 302, 303), so a write
    // that lands in the wrong group shows up as an equal value.
    int value = 300;
    for (const Case& c : cases) {
        links.SetCommCardType(c.cardType);
        EXPECT_EQ(&links.Active(), c.link) << c.cardType;
        EXPECT_EQ(&links.LinkOf(c.cardType), c.link);
        EXPECT_EQ(links.ActiveMedium().cardType, c.cardType);
        // A freshly built context has opened no link, so whichever medium is active has no link
        // thread yet.
        EXPECT_EQ(links.ActiveLinkThread(), nullptr) << "closed: no link thread";
        EXPECT_TRUE(links.Active().LinkBusy()) << "a closed link takes no polls";
        // The timeout and resend count go into the chosen medium's group only.
        ++value;
        links.SetCommTimeout(value);
        // value % 5 + 1 keeps the resend count between 1 and 5: 301 gives 2, 302 gives 3 and 303
        // gives 4.
        links.SetCommResendCount(value % 5 + 1);
        EXPECT_EQ(*c.timeout, value);
        EXPECT_EQ(*c.resends, value % 5 + 1);
        EXPECT_EQ(links.GetCommTimeout(), value);
        EXPECT_EQ(links.GetCommResendCount(), value % 5 + 1);
        // The other media hold either their start values or a smaller value from an earlier case,
        // so none of them may equal the current value.
        for (const Case& other : cases) {
            if (other.cardType == c.cardType) continue;
            EXPECT_NE(*other.timeout, value) << c.cardType << " wrote " << other.cardType;
        }
    }
    // The guard asks every medium once, RS-485 first.
    for (int i = 0; i < kMediaCount; ++i) EXPECT_EQ(&links.LinkAt(i), cases[i].link);
    // A card type no medium has is RS-485's.
    links.SetCommCardType(0);
    // 0 matches no medium's card type, so the active link falls back to the serial one.
    EXPECT_EQ(&links.Active(), &links.Serial());
    // MediumOf uses the same fallback: card type 7 matches nothing and yields the RS-485
    // description.
    EXPECT_EQ(MediumOf(7).cardType, kCardRs485);
}

// The rows follow MediumAt's order (RS-485, CAN, USB), because row i is also compared with
// MediumAt(i).
TEST(LinkContextTest, EachMediumSaysWhatItIs) {
    struct Case {
        int cardType;
        std::string label;
        bool readsBlocks, probes;
        int scanPeriodMs;
        // These fields hold text ids from TextNumbers. USB differs from CAN in its open-failed,
        // copy-not-open and named-open texts, and it uses the serial open text when its settings
        // are refused.
        int openFailed, notOpen, copyNotOpen, open, openNamed, settingsRefused;
    } const cases[] = {
        {kCardRs485, "RS-485", true, true, 200, kTextSerialNotOpen, kTextSerialNotOpen,
         kTextSerialNotOpen, kTextSerialOpen, kTextSerialOpen, kTextSerialOpen},
        {kCardCan, "CAN", false, true, 100, kTextCanOrUsbNotOpen, kTextCanOrUsbNotOpen,
         kTextCanOrUsbNotOpen, kTextCanOrUsbOpen, kTextCanOrUsbOpen, kTextCanOrUsbOpen},
        {kCardUsb, "USB", false, false, 200, kTextUsbOpenFailed, kTextCanOrUsbNotOpen,
         kTextUsbNotConnected, kTextCanOrUsbOpen, kTextUsbOpen, kTextSerialOpen},
    };
    BusContext bus;
    LinkContext links(bus);
    for (int i = 0; i < kMediaCount; ++i) {
        const Case& c = cases[i];
        // The description is reached through the link and compared by address, so the link,
        // MediumOf and MediumAt must all return the same object.
        const LinkMedium& m = links.LinkOf(c.cardType).Medium();
        EXPECT_EQ(&m, &MediumOf(c.cardType));
        EXPECT_EQ(&m, &MediumAt(i));
        EXPECT_EQ(m.cardType, c.cardType);
        EXPECT_EQ(m.label, c.label) << c.cardType;
        EXPECT_EQ(m.readsBlocks, c.readsBlocks) << c.cardType;
        EXPECT_EQ(m.probes, c.probes) << c.cardType;
        EXPECT_EQ(m.scanPeriodMs, c.scanPeriodMs) << c.cardType;
        EXPECT_EQ(m.openFailedText, c.openFailed) << c.cardType;
        EXPECT_EQ(m.notOpenText, c.notOpen) << c.cardType;
        EXPECT_EQ(m.copyNotOpenText, c.copyNotOpen) << c.cardType;
        EXPECT_EQ(m.openText, c.open) << c.cardType;
        EXPECT_EQ(m.openTextNamed, c.openNamed) << c.cardType;
        EXPECT_EQ(m.settingsRefusedText, c.settingsRefused) << c.cardType;
    }
}

}  // namespace
}  // namespace zmt
