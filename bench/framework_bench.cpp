// Benchmarks of the window framework, under Wine:
// 1. the CPU time of an idle message loop over a few seconds (it waits in
//    WaitMessage, so it should be near zero);
// 2. the cost of one message dispatched through an object's instance
//    procedure (cell, entry, Receive, Dispatch, default processing) against
//    a plain window procedure doing the same default processing, and
//    against one that reaches it through CallWindowProcA (what default
//    processing costs when it goes that way). Rounds alternate between the
//    three, and each figure is its best round: other work on the machine
//    only ever adds time.
// Figures only; nothing here passes or fails.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/application.h"
#include "framework/framework.h"

namespace {

constexpr UINT kProbe = WM_APP + 1;
constexpr char kPlainClass[] = "ZV3PlainBench";
constexpr char kCallingClass[] = "ZV3CallingBench";
constexpr int kRounds = 7;

// The windows measured, in the order of each round.
enum MeasuredWindow { kInstance, kPlain, kCalling, kMeasuredCount };

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](const FILETIME& t) {
    return (double(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

double WallSeconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

// The main window ends the loop when its timer fires.
class TimedWindow : public Window {
 public:
  TimedWindow() : Window(nullptr, "framework bench") {}
  void Dispatch(Message& message) override {
    if (message.message == WM_TIMER) PostQuitMessage(0);
    Window::Dispatch(message);
  }
};

class BenchApplication : public Application {
 public:
  BenchApplication() : Application("framework bench", DeferStart()) { StartInstance(); }
  void MakeMainWindow() override { mainWindow = new TimedWindow; }
};

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK CallingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(DefWindowProcA, window, message, wParam, lParam);
}

HWND PlainWindow(const char* className, WNDPROC procedure) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = ModuleInstance();
  windowClass.lpszClassName = className;
  RegisterClassA(&windowClass);
  return CreateWindowExA(0, className, className, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                         ModuleInstance(), nullptr);
}

double NanosecondsPerMessage(HWND window, int count) {
  const double start = WallSeconds();
  for (int i = 0; i < count; ++i)
    SendMessageA(window, kProbe, WPARAM(i), 0);
  return (WallSeconds() - start) * 1e9 / count;
}

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 5;
  const int messages = argc > 2 ? std::atoi(argv[2]) : 200000;
  InitFramework();

  BenchApplication application;
  const HWND framed = application.MainWindow()->Handle();
  SetTimer(framed, 1, UINT(idleSeconds * 1000), nullptr);
  const double cpuBefore = CpuSeconds(), wallBefore = WallSeconds();
  application.Run();
  const double cpu = CpuSeconds() - cpuBefore, wall = WallSeconds() - wallBefore;
  std::printf("Idle message loop: %.2f s of CPU time over %.1f s (%.2f %%)\n", cpu, wall,
              100.0 * cpu / wall);

  TimedWindow* window = new TimedWindow;
  window->CreateHandle();
  const HWND windows[kMeasuredCount] = {window->Handle(), PlainWindow(kPlainClass, PlainProc),
                                        PlainWindow(kCallingClass, CallingProc)};
  double best[kMeasuredCount];
  for (int k = 0; k < kMeasuredCount; ++k)
    best[k] = NanosecondsPerMessage(windows[k], messages / 10);  // warm up
  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < kMeasuredCount; ++k)
      best[k] = std::min(best[k], NanosecondsPerMessage(windows[k], messages));
  }
  std::printf(
      "One sent message, best of %d rounds of %d: instance procedure %.0f ns, plain window "
      "procedure %.0f ns, ratio %.2f\n",
      kRounds, messages, best[kInstance], best[kPlain], best[kInstance] / best[kPlain]);
  std::printf(
      "Default processing through CallWindowProcA instead of a direct call: %.0f ns more "
      "a message\n",
      best[kCalling] - best[kPlain]);
  DestroyWindow(windows[kPlain]);
  DestroyWindow(windows[kCalling]);
  window->Destroy();
  return 0;
}
