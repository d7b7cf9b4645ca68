#pragma once
// One link to the drives, whatever the medium: the RS-485 port (SerialLink), the CAN
// adapter (CanLink) and the USB device (UsbLink) open with the settings record, close, say
// whether they are open and busy, and hand out the link thread that lives while they are
// open. What differs between the media besides that (the label the cards show, the online
// scan's period, the numbered texts of an open or a closed link, whether one request reads
// several registers) is the medium's description, LinkMedium. Nothing outside this folder
// needs to know which medium it talks to.

#include <cstdint>
#include <string>

#include "comm/LinkThread.h"
#include "comm/ModbusRtu.h"
#include "core/ChangeNotice.h"
#include "data/CommSettings.h"

namespace zmt {

// What tells one medium from another to the rest of the program.
struct LinkMedium {
    CommCardType cardType;
    // Names the medium on the communication cards of the bus view and the monitor area.
    const char* label;
    // Whether one request reads several consecutive registers (a parameter block, a
    // channel's ten samples); the others read one register a request.
    bool readsBlocks;
    // Whether the online scan sends its probes over the medium; without, the cards show
    // what the answers to other requests tell.
    bool probes;
    // The online scan's period while the link is connected.
    int scanPeriodMs;
    // Numbered texts (data/TextNumbers.h):
    int openFailedText;       // "ConnectDevice": the link does not open
    int notOpenText;          // a command needs the link and it is not open
    int copyNotOpenText;      // the parameter copy needs the link and it is not open
    int openText;             // the open-link guard (exit, removing every device)
    int openTextNamed;        // the guard where the USB link is named on its own
    int settingsRefusedText;  // "485NetCard" while the link is connected
};

// The description of `cardType`'s medium; an unknown type is RS-485's, like the link
// context's choice.
const LinkMedium& MediumOf(int cardType);
// The link of `medium` with `settings` in a few words, the same in every language:
// "COM1 19200 8N1", "CAN sim 500 kbit/s", "CAN can0 1000 kbit/s", "USB 0804:0201",
// "USB sim" (a simulated adapter or device is "sim", whatever its socket).
std::string LinkSettingsText(const LinkMedium& medium, const CommSettings& settings);
// The device behind the link, for a tooltip: the serial port's device path, the CAN
// adapter or USB device setting in full; empty when there is nothing more to say.
std::string LinkDeviceText(const LinkMedium& medium, const CommSettings& settings);

// Every medium by index, in the order the open-link guard asks them.
inline constexpr int kMediaCount = 3;
const LinkMedium& MediumAt(int index);

class Link {
  public:
    virtual ~Link() = default;

    virtual const LinkMedium& Medium() const = 0;
    // Takes the settings record's choices that are held for the next Open (the CAN
    // adapter type and bit rate); the other media read the record at Open.
    virtual void ApplySettings() {}
    // Opens the channel with the settings and starts the link thread; on failure nothing
    // stays open and LastError() says why.
    virtual bool Open() = 0;
    // Closes the channel and ends the link thread; false (and the link keeps running, or
    // nothing was open) when it could not.
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    // The link thread while the link is open, else null.
    virtual LinkThread* GetLinkThread() const = 0;
    // True while the link has requests waiting, when its channel went away, or when there
    // is no link. Any thread.
    virtual bool LinkBusy() const = 0;
    // To the running link, and into the settings for the next one.
    virtual void SetReplyTimeout(int32_t ms) = 0;
    virtual void SetResendCount(int32_t n) = 0;
    // What the settings record holds for the next link.
    virtual int32_t ReplyTimeout() const = 0;
    virtual int32_t ResendCount() const = 0;
    // Where what the link has for the user goes (the running link thread's too).
    virtual void SetNoticePoster(NoticePoster* notices) = 0;
    // Every frame of the link threads started from now on goes to `trace`.
    virtual void SetTrace(FrameTrace trace) = 0;
    virtual const std::string& LastError() const = 0;
};

}  // namespace zmt
