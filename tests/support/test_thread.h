// Small helpers for tests that run natively and under Wine alike: a thread
// that is joined on destruction, a pause and a stopwatch. The Win32 build's
// runtime has no std::thread, so the Win32 side uses the API directly.
#pragma once

#include <chrono>
#include <functional>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <mutex>
#include <thread>
#endif

class TestThread {
 public:
  explicit TestThread(std::function<void()> body) : body_(std::move(body)) {
#ifdef _WIN32
    handle_ = CreateThread(nullptr, 0, &TestThread::Entry, this, 0, nullptr);
#else
    thread_ = std::thread(body_);
#endif
  }
  ~TestThread() { Join(); }
  TestThread(const TestThread&) = delete;
  TestThread& operator=(const TestThread&) = delete;

  void Join() {
#ifdef _WIN32
    if (handle_ == nullptr) return;
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
#else
    if (thread_.joinable()) thread_.join();
#endif
  }

 private:
  std::function<void()> body_;
#ifdef _WIN32
  static DWORD WINAPI Entry(void* self) {
    static_cast<TestThread*>(self)->body_();
    return 0;
  }
  HANDLE handle_ = nullptr;
#else
  std::thread thread_;
#endif
};

// A mutex, held for the lifetime of a TestLock::Hold.
class TestLock {
 public:
#ifdef _WIN32
  TestLock() { InitializeCriticalSection(&section_); }
  ~TestLock() { DeleteCriticalSection(&section_); }
  void Lock() { EnterCriticalSection(&section_); }
  void Unlock() { LeaveCriticalSection(&section_); }
#else
  TestLock() = default;
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }
#endif
  TestLock(const TestLock&) = delete;
  TestLock& operator=(const TestLock&) = delete;

  class Hold {
   public:
    explicit Hold(TestLock& lock) : lock_(lock) { lock_.Lock(); }
    ~Hold() { lock_.Unlock(); }

   private:
    TestLock& lock_;
  };

 private:
#ifdef _WIN32
  CRITICAL_SECTION section_;
#else
  std::mutex mutex_;
#endif
};

inline void PauseMs(unsigned ms) {
#ifdef _WIN32
  Sleep(ms);
#else
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
#endif
}

class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  long long ElapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};
