#include "config/start_failure.h"

#include <iterator>

#include "config/wide_text.h"
#include "texts/ui_texts.h"

namespace {

constexpr char kHeading[] = "ZV3 config nelze spustit.";
// By CreateStep.
constexpr const char* kStepTexts[] = {
    "Hlavní okno nelze vytvořit.",
    "Systém nepovolil spustitelnou paměť pro procedury oken (může ji zakazovat zásada "
    "ochrany procesu).",
    "Systém nezaregistroval třídu okna.",
    "Systém nevytvořil hlavní okno.",
};
// The step's value is the index into the texts, so they must stand in the enum's order with
// kWindow last; this compares the count, not the order.
static_assert(std::size(kStepTexts) == size_t(CreateStep::kWindow) + 1, "a text for every step");

}  // namespace

std::wstring StartFailureMessage(const CreateFailure& failure) {
  std::wstring message = WideText(kHeading, kToolCodePage) + L" " +
                         WideText(kStepTexts[size_t(failure.step)], kToolCodePage);
  // A window that refuses its own creation leaves no error to tell.
  if (failure.error == 0) return message;
  const std::wstring system = SystemText(failure.error);
  message += L"\n\n";
  if (!system.empty()) message += system + L" ";
  message += L"(chyba " + std::to_wstring(failure.error) + L")";
  return message;
}

void ShowStartFailure(const CreateFailure& failure) {
  MessageBoxW(nullptr, StartFailureMessage(failure).c_str(),
              WideText(ui::kApplicationName, kToolCodePage).c_str(),
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
}
