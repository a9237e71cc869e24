// TrendWindow: the last minutes of the main window's readings as curves,
// temperature above and resistance below over one time axis, with fault
// bands and gaps, a choice of span and "Uložit…" to save the kept readings.
//
// A top-level window owned by the main window (it minimises with it),
// opened from the main window's system menu, and not modal. It sends no
// request of its own: the main window tells it of every reading.
#pragma once

#include <cstdint>

#include "config/trend_painter.h"
#include "config/trend_ring.h"
#include "framework/list_box.h"
#include "framework/window.h"

class TrendWindow : public Window {
 public:
  // `link` is the owner's pointer to the window, cleared when it goes.
  TrendWindow(WindowObject* owner, const TrendRing& readings, TrendWindow** link);

  void Dispatch(Message& message) override;
  void HandleChildNotice(Message& message, int id) override;
  void PrepareWindow() override;
  // Into a bitmap first, then onto the screen at once: no flicker.
  void Paint(PAINTSTRUCT& paint) override;
  void HandleSizeMsg(Message& message) override;

  // A new reading: the window is repainted once.
  void Refresh();
  void BringToFront();

 protected:
  ~TrendWindow() override = default;
  void Teardown() override;

 private:
  void Save();
  int64_t SpanMs();
  // The bitmap painted into, as large as the client area; made again when
  // that changes.
  void PrepareBuffer(HDC screen, int wantedWidth, int wantedHeight);
  void ReleaseBuffer();

  const TrendRing& readings;
  TrendWindow** link;
  ComboBox* spanBox = nullptr;
  TrendPainter painter;
  HDC bufferDc = nullptr;
  HBITMAP buffer = nullptr;
  HGDIOBJ bufferBefore = nullptr;
  int bufferWidth = 0;
  int bufferHeight = 0;
};
