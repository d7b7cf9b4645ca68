#pragma once
// The one process-wide object through which windows, services and links find each other
// and share settings. It keeps the accessors every area knows, and is composed of parts
// with one concern each:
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
// StopWorkers() before that so that no thread outlives the queues.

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

    // --- shared queues and the exchange thread (the bus part) ---
    void CreateSharedQueues() { bus_.CreateSharedQueues(); }
    FrameQueue* ReplyQueue() const { return bus_.ReplyQueue(); }
    FrameQueue* RequestQueue() const { return bus_.RequestQueue(); }
    FrameQueue* PriorityRequestQueue() const { return bus_.PriorityRequestQueue(); }
    ExChangeThread* StartExchangeThread() { return bus_.StartExchangeThread(); }
    ExChangeThread* Exchange() const { return bus_.Exchange(); }
    // Stops the exchange thread. The services' owner (the main window) ends them first;
    // called before the context goes away.
    void StopWorkers() { bus_.StopWorkers(); }

    // --- work mode ---
    int GetWorkMode() { return bus_.WorkMode().Get(); }
    void SetWorkMode(int mode) { bus_.WorkMode().Set(mode); }

    // --- communication (the links part) ---
    int GetCommCardType() const { return links_.GetCommCardType(); }
    void SetCommCardType(int type) { links_.SetCommCardType(type); }
    int GetCommTimeout() const { return links_.GetCommTimeout(); }
    void SetCommTimeout(int ms) { links_.SetCommTimeout(ms); }
    int GetCommResendCount() const { return links_.GetCommResendCount(); }
    void SetCommResendCount(int n) { links_.SetCommResendCount(n); }
    CommSettings& GetCommSettings() { return links_.Settings(); }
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

    // --- the project part ---
    void SetParamAreaDevice(int address, const std::string& deviceType) {
        project_.SetParamAreaDevice(address, deviceType);
    }
    int GetParamAreaAddress() const { return project_.GetParamAreaAddress(); }
    const std::string& GetParamAreaDeviceType() const { return project_.GetParamAreaDeviceType(); }
    std::vector<std::unique_ptr<ProjectDevice>>& Devices() { return project_.Devices(); }
    std::recursive_mutex& DeviceListLock() { return project_.DeviceListLock(); }
    void SelectCurrentDevice(int address) { project_.SelectCurrentDevice(address); }
    ProjectDevice* CurrentDevice() const { return project_.CurrentDevice(); }
    void ClearDevices() { project_.ClearDevices(); }
    bool RemoveDeviceAt(int address) { return project_.RemoveDeviceAt(address); }
    int CurrentDeviceAddress() const { return project_.CurrentDeviceAddress(); }
    DeviceDatabase* GetCurrentDeviceDatabase() const { return project_.GetCurrentDeviceDatabase(); }
    DeviceCatalog& GetDeviceCatalog() { return project_.GetDeviceCatalog(); }
    CatalogEntry& WizardSelection() { return project_.WizardSelection(); }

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
