#pragma once
// The one process-wide object through which windows, services and links find each other
// and share settings. It owns the shared queues, the exchange thread, the device list and
// the documents; objects of higher layers are handed to it by their owners' set-up code.
//
// App() gives the process's context. It is created on first use (no static
// initialisation order to get wrong) and destroyed after main returns; the program calls
// StopWorkers() before that so that no thread outlives the queues.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/CommSettings.h"
#include "core/ExChangeThread.h"
#include "core/FrameQueue.h"
#include "core/NamedEvent.h"
#include "core/Owned.h"
#include "core/Thread.h"
#include "data/DeviceCatalog.h"
#include "data/ProjectDevice.h"

namespace zmt {

// Cards live in comm/, which builds on core; their owner only needs the names.
class ZMT_485NetCard;
// The main window lives in app/; the context only keeps a reference to it.
class MainFrameWnd;

enum WorkMode : int {
    ModeSamplingEnded = 4,
    ModeNormal = 5,
    ModeParamCopy = 7,
    ModeSampling = 8,
};

enum CommCardType : int {
    kCardRs485 = 1,  // "COM"
    kCardCan = 2,    // "CANBUS"
    kCardUsb = 3,    // "USB"
};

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

    // --- shared queues and the exchange thread ---
    // Creates RequestQueue (1000), ReplyQueue (100) and PriorityRequestQueue (100).
    void CreateSharedQueues();
    FrameQueue* ReplyQueue() const { return replyQueue_.get(); }
    FrameQueue* RequestQueue() const { return requestQueue_.get(); }
    FrameQueue* PriorityRequestQueue() const { return priorityRequestQueue_.get(); }
    // Creates and starts the exchange thread over the shared queues (created first when
    // missing).
    ExChangeThread* StartExchangeThread();
    ExChangeThread* Exchange() const { return exchange_.get(); }
    // Stops the exchange thread. The services' owner (the main window) ends them first;
    // called before the context goes away.
    void StopWorkers();

    // --- work mode ---
    int GetWorkMode() const { return workMode_.Get(); }
    void SetWorkMode(int mode) { workMode_.Set(mode); }

    // --- communication ---
    int GetCommCardType() const { return commCardType_; }
    void SetCommCardType(int type) { commCardType_ = type; }
    int GetCommTimeout() const { return commTimeoutMs_; }
    void SetCommTimeout(int ms) { commTimeoutMs_ = ms; }
    int GetCommResendCount() const { return resendCount_; }
    void SetCommResendCount(int n) { resendCount_ = n; }
    CommSettings& GetCommSettings() { return *commSettings_; }
    // The communication cards, created by comm's InstallCards() and owned here; released
    // by the destructor after the workers stop and before the queues.
    void SetRs485Card(Owned<ZMT_485NetCard> card) { rs485Card_ = std::move(card); }
    ZMT_485NetCard* Rs485Card() const { return rs485Card_.get(); }

    // --- UI state ---
    // The main window, set by the program entry once the window is shown; null before
    // that and in tools without one. Workers only test it for null (controls belong to
    // the UI thread).
    void SetMainWindow(MainFrameWnd* window) { mainWindow_.store(window); }
    MainFrameWnd* MainWindow() const { return mainWindow_.load(); }
    int GetMessageBoxResult() const { return messageBoxResult_; }
    void SetMessageBoxResult(int r) { messageBoxResult_ = r; }
    int GetLanguage() const { return language_; }
    void SetLanguage(int language) { language_ = language; }
    // Message texts of the current language, indexed by message number (index 0 unused).
    const std::vector<std::string>& GetMessageTexts() const { return messageTexts_; }
    void SetMessageTexts(std::vector<std::string> texts) { messageTexts_ = std::move(texts); }
    // The text of message `number`, or an empty text when there is none.
    std::string MessageText(int number) const;

    void SetParamAreaDevice(int address, const std::string& deviceType) {
        paramAreaAddress_ = address;
        paramAreaDeviceType_ = deviceType;
    }
    int GetParamAreaAddress() const { return paramAreaAddress_; }
    const std::string& GetParamAreaDeviceType() const { return paramAreaDeviceType_; }

    // --- devices ---
    // The device list; take DeviceListLock() while walking or changing it from a thread
    // other than the UI thread, and whenever devices or monitor groups are added.
    std::vector<std::unique_ptr<ProjectDevice>>& Devices() { return devices_; }
    std::recursive_mutex& DeviceListLock() { return deviceListMutex_; }

    // Stores the address, then makes the first device with that station address current;
    // without a match the current device stays as it was.
    void SelectCurrentDevice(int address);
    ProjectDevice* CurrentDevice() const { return currentDevice_; }
    // Deletes every device; the current device becomes none (its address stays).
    void ClearDevices();
    // Deletes the first device with that station address; false when there is none. When
    // it was the current device, the current device becomes none.
    bool RemoveDeviceAt(int address);
    int CurrentDeviceAddress() const { return currentDeviceAddress_; }
    // The database of the first device whose station address is the current address.
    DeviceDatabase* GetCurrentDeviceDatabase() const;

    // --- device catalog and the new-project wizard's selection ---
    DeviceCatalog& GetDeviceCatalog() { return *deviceCatalog_; }
    CatalogEntry& WizardSelection() { return *wizardSelection_; }

    // --- named events ---
    int CreateNamedEvent(const std::string& name, bool manualReset, bool initiallySignalled) {
        return namedEvents_->CreateNamedEvent(name, manualReset, initiallySignalled);
    }
    int FindNamedEvent(const std::string& name, NamedEvent** out) const {
        return namedEvents_->FindNamedEvent(name, out);
    }
    void CloseAllNamedEvents() { namedEvents_->CloseAllNamedEvents(); }

  private:
    // Declaration order is construction order; the destructor releases explicitly in the
    // order the system needs (threads before the queues they use).
    std::recursive_mutex deviceListMutex_;  // protects devices_ and the monitor groups
    GuardedInt workMode_;
    std::string paramAreaDeviceType_;
    int commCardType_ = kCardRs485;
    int paramAreaAddress_ = 0;
    std::unique_ptr<NamedEventTable> namedEvents_;
    std::vector<std::unique_ptr<ProjectDevice>> devices_;
    std::unique_ptr<DeviceCatalog> deviceCatalog_;
    std::unique_ptr<CatalogEntry> wizardSelection_;
    ProjectDevice* currentDevice_ = nullptr;  // points into devices_ or is null
    int currentDeviceAddress_ = 0;
    int commTimeoutMs_ = 100;
    int resendCount_ = 1;
    int messageBoxResult_ = 0;
    int language_ = kLanguageUnset;
    std::vector<std::string> messageTexts_;
    std::atomic<MainFrameWnd*> mainWindow_{nullptr};  // not owned
    std::unique_ptr<CommSettings> commSettings_;
    Owned<ZMT_485NetCard> rs485Card_ = NoOwned<ZMT_485NetCard>();

    std::unique_ptr<FrameQueue> replyQueue_;
    std::unique_ptr<FrameQueue> requestQueue_;
    std::unique_ptr<FrameQueue> priorityRequestQueue_;
    std::unique_ptr<ExChangeThread> exchange_;
};

// The process's context.
AppContext& App();

}  // namespace zmt
