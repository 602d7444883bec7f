// A thread for the validator's concurrent tests, and short sleeps: std::thread where the
// standard library has it, the Win32 thread calls in the Windows builds (whose compiler runtime
// comes without std::thread).
#pragma once

#include <functional>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <chrono>
#include <thread>
#endif

namespace cantorix::validate {

class Worker {
public:
    explicit Worker(std::function<void()> body) : body_(std::move(body)) {
#ifdef _WIN32
        handle_ = CreateThread(nullptr, 0, &Worker::start, this, 0, nullptr);
#else
        thread_ = std::thread(body_);
#endif
    }
    ~Worker() { join(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void join() {
#ifdef _WIN32
        if (handle_ != nullptr) {
            WaitForSingleObject(handle_, INFINITE);
            CloseHandle(handle_);
            handle_ = nullptr;
        }
#else
        if (thread_.joinable()) thread_.join();
#endif
    }

private:
    std::function<void()> body_;
#ifdef _WIN32
    static DWORD WINAPI start(void* self) {
        static_cast<Worker*>(self)->body_();
        return 0;
    }
    HANDLE handle_ = nullptr;
#else
    std::thread thread_;
#endif
};

inline void sleepMicroseconds(int us) {
#ifdef _WIN32
    Sleep(static_cast<DWORD>(us >= 1000 ? us / 1000 : 0));
#else
    std::this_thread::sleep_for(std::chrono::microseconds(us));
#endif
}

inline void yieldThread() {
#ifdef _WIN32
    SwitchToThread();
#else
    std::this_thread::yield();
#endif
}

}  // namespace cantorix::validate
