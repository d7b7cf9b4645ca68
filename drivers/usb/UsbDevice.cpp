/*
 * Opens the link's USB device, either simulated over a socket or real through libusb, behind the
 * UsbDevice calls. PacketDevice holds what both share: a mutex-guarded queue of up to 16 packets,
 * the gone and cancelled flags, and a condition variable that WaitPacket sleeps on. Each subclass
 * runs a reader thread that feeds it through Arrived and MarkGone. The simulated reader polls the
 * socket and an eventfd that Cancel writes to; the libusb reader keeps one bulk IN transfer,
 * resubmitted from its completion callback on a thread that pumps libusb events. OpenUsbDevice
 * picks the kind from the target text and fills `failure` and `error` whenever it returns null.
 */
#include "drivers/usb/UsbDevice.h"

#include <errno.h>
#include <libusb-1.0/libusb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "drivers/SimulatedSocket.h"

namespace zmt {

namespace {

// Packets that arrived and were not taken yet; more are dropped (the oldest stay, as a
// line would keep them in order).
constexpr size_t kPacketQueueCapacity = 16;

using Packet = std::array<uint8_t, kUsbPacketSize>;

// What both kinds of device share: the queue of packets that arrived, the gone and
// cancelled states, and the waits on them.
class PacketDevice : public UsbDevice {
  public:
    // `gone` may be empty; MarkGone checks it before calling.
    explicit PacketDevice(UsbGoneCallback gone) : goneCallback_(std::move(gone)) {}

    // A zero or negative `maxWait` only checks and never sleeps. A queued packet wins over gone or
    // cancelled, so packets that arrived before an unplug still report 1.
    int WaitPacket(std::chrono::microseconds maxWait) override {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto ready = [this] { return !packets_.empty() || gone_ || cancelled_; };
        if (maxWait.count() > 0) cv_.wait_for(lock, maxWait, ready);
        if (!packets_.empty()) return 1;
        return (gone_ || cancelled_) ? -1 : 0;
    }

    // Never blocks. Queued packets are handed out even after the device is gone; -1 comes only
    // once the queue is empty.
    int TakePacket(uint8_t* packet) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!packets_.empty()) {
            std::memcpy(packet, packets_.front().data(), kUsbPacketSize);
            packets_.pop_front();
            return 1;
        }
        return (gone_ || cancelled_) ? -1 : 0;
    }

    bool Gone() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return gone_;
    }

  protected:
    // Reader side: a packet of `length` bytes arrived (shorter ones are padded with zeros).
    void Arrived(const uint8_t* bytes, size_t length) {
        // Zero-filled, so a 10-byte libusb read leaves bytes 10..63 zero; longer input is cut to
        // the 64-byte packet.
        Packet p{};
        std::memcpy(p.data(), bytes, std::min<size_t>(length, p.size()));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // With 16 packets waiting, the new one is discarded rather than the oldest, and no
            // waiter is woken.
            if (packets_.size() >= kPacketQueueCapacity) return;
            packets_.push_back(p);
        }
        cv_.notify_all();
    }

    // The device went away: every call fails from now on; the callback runs once, unless
    // the device was being closed anyway.
    void MarkGone() {
        bool tell = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A second report, for example from both the hot-plug callback and a failing transfer,
            // returns here, so the callback runs at most once.
            if (gone_) return;
            gone_ = true;
            // A device already cancelled (being closed) does not call back.
            tell = !cancelled_;
        }
        cv_.notify_all();
        // Runs after the mutex is released, so the callback can call Gone without locking the
        // non-recursive mutex twice.
        if (tell && goneCallback_) goneCallback_(Describe());
    }

    // Leaves gone_ false: after Cancel, Gone() still says false while waits and takes return -1.
    void MarkCancelled() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cancelled_ = true;
        }
        cv_.notify_all();
    }

    bool Cancelled() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return cancelled_;
    }

  private:
    UsbGoneCallback goneCallback_;
    mutable std::mutex mutex_;  // protects packets_, gone_ and cancelled_
    std::condition_variable cv_;
    std::deque<Packet> packets_;
    bool gone_ = false;
    bool cancelled_ = false;
};

// --- the simulated device -------------------------------------------------------------------

class SimulatedUsbDevice : public PacketDevice {
  public:
    // Owns `fd`, which the destructor closes. The eventfd is made before the reader starts so Read
    // polls it; if eventfd fails, wake_ stays -1, poll ignores that entry, and the reader ends
    // only through the socket.
    SimulatedUsbDevice(int fd, std::string path, UsbGoneCallback gone)
        : PacketDevice(std::move(gone)), fd_(fd), path_(std::move(path)) {
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        reader_ = std::thread([this] { Read(); });
    }

    // Cancel first so the reader's poll wakes through the eventfd; the socket is closed only after
    // the reader has stopped using it.
    ~SimulatedUsbDevice() override {
        Cancel();
        if (reader_.joinable()) reader_.join();
        ::close(fd_);
        if (wake_ >= 0) ::close(wake_);
    }

    // A non-blocking send, retried within 500 ms: on EAGAIN or EINTR it waits for POLLOUT for the
    // time that is left.
    int WritePacket(const uint8_t* packet) override {
        if (Gone() || Cancelled()) return -1;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kUsbWriteTimeoutMs);
        for (;;) {
            const ssize_t n = ::send(fd_, packet, kUsbPacketSize, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n == kUsbPacketSize) return kUsbPacketSize;
            // A partial or empty send, or any other error, fails at once without retrying.
            if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return -1;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return -1;  // the write timed out
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
        }
    }

    // Any thread may call this. The eventfd stays readable once written, so repeated calls only
    // add to its counter.
    void Cancel() override {
        MarkCancelled();
        const uint64_t one = 1;
        if (wake_ >= 0) [[maybe_unused]]
            ssize_t n = ::write(wake_, &one, sizeof one);
    }

    std::string Describe() const override { return "simulated USB device " + path_; }

  private:
    void Read() {
        // Twice the packet size, so a longer message comes back longer than 64 bytes and is
        // dropped below instead of being taken as a packet.
        uint8_t buffer[2 * kUsbPacketSize];
        while (!Cancelled()) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
            // No timeout: only socket data, a hangup or error on the socket, or the eventfd ends
            // the wait.
            const int r = ::poll(fds, 2, -1);
            if (r < 0) {
                if (errno == EINTR) continue;
                MarkGone();
                return;
            }
            // Checked before the socket, so cancelling wins even when data is waiting.
            if (fds[1].revents) return;  // cancelled
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            // Nothing to read after all; poll again.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (n <= 0) {
                // The simulator closed its end: the device was unplugged.
                MarkGone();
                return;
            }
            if (n != kUsbPacketSize) continue;  // not a packet of this link: dropped
            Arrived(buffer, static_cast<size_t>(n));
        }
    }

    int fd_;
    int wake_ = -1;
    std::string path_;
    std::thread reader_;
};

// The simulated device: one 64-byte packet per message to zmt-drive-sim --usb.
constexpr SimulatedTransport kSimulatedDevice{"simulated USB device", "--usb", SOCK_SEQPACKET,
                                              false};

std::unique_ptr<UsbDevice> OpenSimulated(const std::string& path, UsbGoneCallback gone,
                                         UsbOpenFailure& failure, std::string& error) {
    int e = 0;
    const int fd = ConnectSimulatedSocket(kSimulatedDevice, path, error, &e);
    if (fd < 0) {
        failure = (e == ENOENT || e == ECONNREFUSED) ? UsbOpenFailure::NotFound
                  : e == EACCES                      ? UsbOpenFailure::NoPermission
                                                     : UsbOpenFailure::Other;
        return nullptr;
    }
    return std::make_unique<SimulatedUsbDevice>(fd, path, std::move(gone));
}

// --- the real device through libusb-1.0 -----------------------------------------------------

std::string UsbIds() {
    // With the header's ids this gives "0804:0201", nine characters plus the terminator.
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", kUsbVendorId, kUsbProductId);
    return ids;
}

class LibusbDevice : public PacketDevice {
  public:
    // Takes ownership of `ctx` and `handle`; the destructor releases the interface, closes the
    // handle and exits the context. Bus and address are cached for Describe.
    LibusbDevice(libusb_context* ctx, libusb_device_handle* handle, UsbGoneCallback gone)
        : PacketDevice(std::move(gone)), ctx_(ctx), handle_(handle) {
        device_ = libusb_get_device(handle_);
        bus_ = libusb_get_bus_number(device_);
        address_ = libusb_get_device_address(device_);
    }

    // Starts the reader: the hot-plug callback, the pending read and the event thread.
    void Start() {
        // Without hot-plug support, an unplug is noticed only through NO_DEVICE on a read or a
        // write. The flag tells the destructor to deregister.
        if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
            libusb_hotplug_register_callback(
                ctx_, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, LIBUSB_HOTPLUG_NO_FLAGS, kUsbVendorId,
                kUsbProductId, LIBUSB_HOTPLUG_MATCH_ANY, &LibusbDevice::OnHotplug, this, &hotplug_);
            hotplugRegistered_ = true;
        }
        // Without a transfer nothing is ever read; only writes work.
        transfer_ = libusb_alloc_transfer(0);
        if (transfer_) {
            libusb_fill_bulk_transfer(transfer_, handle_, kUsbEndpointIn, inBuffer_.data(),
                                      kUsbPacketSize, &LibusbDevice::OnRead, this,
                                      kUsbReadTimeoutMs);
            // The first read is submitted before the event thread exists; its completion runs
            // later on that thread.
            Submit();
        }
        events_ = std::thread([this] {
            while (!stopEvents_.load()) {
                // A 100 ms timeout makes the loop look at stopEvents_ at least that often;
                // libusb_interrupt_event_handler in the destructor makes it return sooner.
                timeval tv{0, 100000};
                int completed = 0;
                libusb_handle_events_timeout_completed(ctx_, &tv, &completed);
            }
        });
    }

    ~LibusbDevice() override {
        // 1. End the pending read; 2. wait until libusb has given the transfer back;
        // 3. stop the event thread; 4. release the device.
        Cancel();
        // Polls every 1 ms, for up to 2 s, until OnRead has cleared readPending_. The event thread
        // must still be running here, because it delivers the cancelled completion.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (readPending_.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopEvents_ = true;
        libusb_interrupt_event_handler(ctx_);
        if (events_.joinable()) events_.join();
        if (hotplugRegistered_) libusb_hotplug_deregister_callback(ctx_, hotplug_);
        // The transfer is freed only after libusb has given it back; one still pending at the
        // deadline is not freed.
        if (transfer_ && !readPending_.load()) libusb_free_transfer(transfer_);
        libusb_release_interface(handle_, kUsbInterface);
        libusb_close(handle_);
        libusb_exit(ctx_);
    }

    // Copied because libusb_bulk_transfer takes a non-const buffer. The call blocks for up to 500
    // ms and returns libusb's transferred count on success.
    int WritePacket(const uint8_t* packet) override {
        if (Gone() || Cancelled()) return -1;
        uint8_t buffer[kUsbPacketSize];
        std::memcpy(buffer, packet, sizeof buffer);
        int transferred = 0;
        const int r = libusb_bulk_transfer(handle_, kUsbEndpointOut, buffer, kUsbPacketSize,
                                           &transferred, kUsbWriteTimeoutMs);
        if (r == LIBUSB_ERROR_NO_DEVICE) MarkGone();
        return r == 0 ? transferred : -1;
    }

    // MarkCancelled comes first, so a completion racing with the cancel finds Cancelled() in
    // Submit and does not start another read.
    void Cancel() override {
        MarkCancelled();
        if (transfer_ && readPending_.load()) libusb_cancel_transfer(transfer_);
    }

    std::string Describe() const override {
        return "USB device " + UsbIds() + " (bus " + std::to_string(bus_) + " device " +
               std::to_string(address_) + ")";
    }

  private:
    // readPending_ is set before submitting, so a fast completion on the event thread that clears
    // it cannot be overwritten afterwards.
    void Submit() {
        if (Cancelled() || Gone()) return;
        readPending_ = true;
        const int r = libusb_submit_transfer(transfer_);
        if (r != 0) {
            readPending_ = false;
            if (r == LIBUSB_ERROR_NO_DEVICE) MarkGone();
        }
    }

    // On the event thread.
    static void LIBUSB_CALL OnRead(libusb_transfer* t) {
        // The `this` given as user data when the transfer was filled in Start.
        auto* self = static_cast<LibusbDevice*>(t->user_data);
        // Cleared first, so the destructor's wait sees the transfer as returned; Submit may set it
        // again.
        self->readPending_ = false;
        switch (t->status) {
            case LIBUSB_TRANSFER_COMPLETED:
                // A zero-length completion queues nothing, but the read still restarts.
                if (t->actual_length > 0)
                    self->Arrived(t->buffer, static_cast<size_t>(t->actual_length));
                self->Submit();
                break;
            // No resubmit: a gone or cancelled device reads no more.
            case LIBUSB_TRANSFER_NO_DEVICE:
                self->MarkGone();
                break;
            case LIBUSB_TRANSFER_CANCELLED:
                break;
            // This includes the usual LIBUSB_TRANSFER_TIMED_OUT after 5000 ms on an idle line;
            // Submit itself stops once the device is cancelled or gone.
            default:
                // A read that timed out, stalled or failed: the next one starts at once.
                self->Submit();
                break;
        }
    }

    static int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event,
                                     void* user) {
        auto* self = static_cast<LibusbDevice*>(user);
        // The callback matches any device with these ids, so only this exact device counts; others
        // with the same ids leaving are ignored.
        if (device == self->device_) {
            self->MarkGone();
            if (self->transfer_ && self->readPending_.load())
                libusb_cancel_transfer(self->transfer_);
        }
        // Returning 0 keeps the callback registered; a non-zero value would make libusb deregister
        // it.
        return 0;
    }

    libusb_context* ctx_;
    libusb_device_handle* handle_;
    libusb_device* device_ = nullptr;
    int bus_ = 0, address_ = 0;
    libusb_hotplug_callback_handle hotplug_{};
    bool hotplugRegistered_ = false;
    libusb_transfer* transfer_ = nullptr;
    std::array<uint8_t, kUsbPacketSize> inBuffer_{};
    std::atomic<bool> readPending_{false};
    std::atomic<bool> stopEvents_{false};
    std::thread events_;
};

// Owns the context from libusb_init; every failure path below exits it before returning null.
std::unique_ptr<UsbDevice> OpenLibusb(UsbGoneCallback gone, UsbOpenFailure& failure,
                                      std::string& error) {
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != 0) {
        failure = UsbOpenFailure::Other;
        error = "USB: the USB library could not start";
        return nullptr;
    }
    // 1. The first device with the ids on any bus.
    libusb_device** list = nullptr;
    // A negative count is an error: the loop does not run, and the result is NotFound.
    const ssize_t count = libusb_get_device_list(ctx, &list);
    libusb_device* found = nullptr;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) == 0 && d.idVendor == kUsbVendorId &&
            d.idProduct == kUsbProductId) {
            found = list[i];
            break;
        }
    }
    if (!found) {
        if (count >= 0) libusb_free_device_list(list, 1);
        libusb_exit(ctx);
        failure = UsbOpenFailure::NotFound;
        error = "no USB device " + UsbIds() + " is plugged in";
        return nullptr;
    }
    // Built while `found` still comes from the list, which is freed right after the open.
    const std::string where = "USB device " + UsbIds() + " (bus " +
                              std::to_string(libusb_get_bus_number(found)) + " device " +
                              std::to_string(libusb_get_device_address(found)) + ")";
    libusb_device_handle* handle = nullptr;
    const int opened = libusb_open(found, &handle);
    // Freed with unreferencing after the open; the open handle keeps its own reference to the
    // device.
    libusb_free_device_list(list, 1);
    if (opened != 0) {
        libusb_exit(ctx);
        if (opened == LIBUSB_ERROR_ACCESS) {
            failure = UsbOpenFailure::NoPermission;
            error = "no permission to open the " + where + ": install the udev rule " +
                    kUsbUdevRuleName + " (shipped under resources/udev/: sudo cp " +
                    kUsbUdevRuleName +
                    " /etc/udev/rules.d/ && sudo udevadm control --reload && sudo udevadm "
                    "trigger), then plug the device in again";
        } else {
            failure = UsbOpenFailure::Other;
            error = "cannot open the " + where + ": " + libusb_strerror(opened);
        }
        return nullptr;
    }
    // 2. Configuration 1 and interface 0 (a kernel driver that holds it is detached).
    libusb_set_auto_detach_kernel_driver(handle, 1);
    // The configuration is set and then the interface claimed; either failure closes the handle.
    // Busy adds the hint about another program.
    int r = libusb_set_configuration(handle, kUsbConfiguration);
    if (r == 0) r = libusb_claim_interface(handle, kUsbInterface);
    if (r != 0) {
        libusb_close(handle);
        libusb_exit(ctx);
        failure = r == LIBUSB_ERROR_BUSY     ? UsbOpenFailure::Busy
                  : r == LIBUSB_ERROR_ACCESS ? UsbOpenFailure::NoPermission
                                             : UsbOpenFailure::Other;
        error = "the " + where + " refused configuration " + std::to_string(kUsbConfiguration) +
                " or interface " + std::to_string(kUsbInterface) + ": " + libusb_strerror(r) +
                (r == LIBUSB_ERROR_BUSY ? " (another program uses it)" : "");
        return nullptr;
    }
    // Start runs before the device is returned, so a caller never holds a device without its
    // reader.
    auto device = std::make_unique<LibusbDevice>(ctx, handle, std::move(gone));
    device->Start();
    return device;
}

}  // namespace

std::string DefaultUsbTarget() {
    // A variable set to an empty text counts as unset.
    if (const char* env = std::getenv(kUsbDeviceEnv); env && *env) return env;
    return "";
}

std::unique_ptr<UsbDevice> OpenUsbDevice(const std::string& target, UsbGoneCallback gone,
                                         UsbOpenFailure& failure, std::string& error) {
    // Reset first, so success leaves None and an empty error.
    failure = UsbOpenFailure::None;
    error.clear();
    // An explicit target wins over ZMT_USB_DEVICE. Example: target "" with the variable "usb"
    // reaches OpenLibusb.
    const std::string chosen = target.empty() ? DefaultUsbTarget() : target;
    std::string path;
    if (IsSimulatedTarget(chosen, &path))
        return OpenSimulated(path, std::move(gone), failure, error);
    // A text that is neither a simulated target, empty, nor "usb" fails with Other, and the
    // message lists the accepted forms.
    if (!chosen.empty() && chosen != "usb") {
        failure = UsbOpenFailure::Other;
        error = "unknown USB device '" + chosen + "' (empty or usb: the device " + UsbIds() +
                "; sim:PATH: the simulator)";
        return nullptr;
    }
    return OpenLibusb(std::move(gone), failure, error);
}

}  // namespace zmt
