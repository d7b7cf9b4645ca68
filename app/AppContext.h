#pragma once
// The one process-wide object through which windows, services and links find each other
// and share settings. It is composed of parts with one concern each, and callers reach
// what they need through the part (App().Links().Settings(), App().Project().Devices()):
//
//   Bus()      the shared queues, the exchange thread, the work mode, the line statistics
//   Links()    the card type, the settings record (line settings, timeouts, resends), the
//              UI-free links
//   Project()  the devices and their lock, the current device, the catalog, the wizard
//              selection, the parameter-area device
//   Sampler()  the oscilloscope's run (stepped by the monitor service)
//   the UI state: language and texts, main window, the card controls
//
// Code handed a part by its owner takes that part by reference (the services take the bus
// and the project part); only the program's set-up code and the windows use App().
//
// App() gives the process's context. It is created on first use (no static
// initialisation order to get wrong) and destroyed after main returns; the program calls
// App().Bus().StopWorkers() before that so that no thread outlives the queues.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/LinkContext.h"
#include "core/BusContext.h"
#include "core/Owned.h"
#include "data/ProjectState.h"
#include "scope/ScopeSampler.h"

namespace zmt {

// The card control lives with the UI; the context only owns it.
class ZMT_485NetCard;
class ZMT_CanlinkCard;
class ZMT_USBCard;
// The main window lives in app/; the context only keeps a reference to it.
class MainFrameWnd;

enum Language : int {
    kLanguageUnset = 0,
    kLanguageEnglish = 1,
    kLanguageChinese = 2,
};

// Message box results.
inline constexpr int kResultClosed = 1;
inline constexpr int kResultOk = 2;
inline constexpr int kResultCancel = 3;

class AppContext {
  public:
    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // --- the parts ---
    BusContext& Bus() { return bus_; }
    LinkContext& Links() { return links_; }
    ProjectState& Project() { return project_; }
    ScopeSampler& Sampler() { return sampler_; }

    // --- the card controls ---
    // The RS-485 card control, created by InstallCards() and owned here; released by the
    // destructor before the links and the queues.
    void SetRs485Card(Owned<ZMT_485NetCard> card) { rs485Card_ = std::move(card); }
    ZMT_485NetCard* Rs485Card() const { return rs485Card_.get(); }
    // The CAN card control (card type 2), likewise.
    void SetCanCard(Owned<ZMT_CanlinkCard> card) { canCard_ = std::move(card); }
    ZMT_CanlinkCard* CanCard() const { return canCard_.get(); }
    // The USB card control (card type 3), likewise.
    void SetUsbCard(Owned<ZMT_USBCard> card) { usbCard_ = std::move(card); }
    ZMT_USBCard* UsbCard() const { return usbCard_.get(); }

    // --- UI state ---
    // The main window, set by the program entry once the window is shown; null before
    // that and in tools without one.
    void SetMainWindow(MainFrameWnd* window) { mainWindow_.store(window); }
    MainFrameWnd* MainWindow() const { return mainWindow_.load(); }
    int GetLanguage() const { return language_; }
    void SetLanguage(int language) { language_ = language; }
    // Message texts of the current language, indexed by message number (index 0 unused).
    const std::vector<std::string>& GetMessageTexts() const { return messageTexts_; }
    void SetMessageTexts(std::vector<std::string> texts) { messageTexts_ = std::move(texts); }
    // The text of message `number`, or an empty text when there is none.
    std::string MessageText(int number) const;

  private:
    // Declaration order is construction order; destruction runs backwards: the card
    // controls, then the project, the links (their threads end), and the bus last.
    BusContext bus_;
    LinkContext links_{bus_};
    ProjectState project_;
    ScopeSampler sampler_{bus_};
    int language_ = kLanguageUnset;
    std::vector<std::string> messageTexts_;
    std::atomic<MainFrameWnd*> mainWindow_{nullptr};  // not owned
    Owned<ZMT_485NetCard> rs485Card_ = NoOwned<ZMT_485NetCard>();
    Owned<ZMT_CanlinkCard> canCard_ = NoOwned<ZMT_CanlinkCard>();
    Owned<ZMT_USBCard> usbCard_ = NoOwned<ZMT_USBCard>();
};

// The process's context.
AppContext& App();

// Creates the card controls over the context's links and hands them to the context.
void InstallCards(AppContext& context);

}  // namespace zmt
