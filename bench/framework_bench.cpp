// Benchmarks of the window framework, under Wine:
// 1. the CPU time of an idle message loop over a few seconds (it waits in
//    WaitMessage, so it should be near zero);
// 2. the cost of one message dispatched through an object's instance
//    procedure (cell, entry, Receive, Dispatch, default processing) against
//    a plain window procedure doing the same default processing.
// Figures only; nothing here passes or fails.
#include <cstdio>
#include <cstdlib>

#include "framework/application.h"
#include "framework/framework.h"

namespace {

constexpr UINT kProbe = WM_APP + 1;
constexpr char kPlainClass[] = "ZV3PlainBench";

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

double NanosecondsPerMessage(HWND window, int count) {
  const double start = WallSeconds();
  for (int i = 0; i < count; ++i) SendMessageA(window, kProbe, WPARAM(i), 0);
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

  WNDCLASSA plainClass = {};
  plainClass.lpfnWndProc = PlainProc;
  plainClass.hInstance = ModuleInstance();
  plainClass.lpszClassName = kPlainClass;
  RegisterClassA(&plainClass);
  TimedWindow* window = new TimedWindow;
  window->CreateHandle();
  const HWND plain = CreateWindowExA(0, kPlainClass, "plain", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                     nullptr, ModuleInstance(), nullptr);
  NanosecondsPerMessage(window->Handle(), messages / 10);  // warm up
  NanosecondsPerMessage(plain, messages / 10);
  const double ours = NanosecondsPerMessage(window->Handle(), messages);
  const double theirs = NanosecondsPerMessage(plain, messages);
  std::printf("One sent message, %d each: instance procedure %.0f ns, plain window procedure "
              "%.0f ns, ratio %.2f\n",
              messages, ours, theirs, ours / theirs);
  DestroyWindow(plain);
  window->Destroy();
  return 0;
}
