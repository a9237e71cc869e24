/*
 * Builds the message for a failed start in UTF-16 and shows it in a message box. The fixed texts
 * are converted from Windows-1250, while the system's own text is fetched wide already, so the two
 * can be joined whatever code page the user has. An error of 0 ends the message after the step's
 * sentence.
 */
#include "config/start_failure.h"

#include <iterator>

#include "texts/ui_texts.h"

namespace {

// The texts are Windows-1250 bytes in the executable, whatever the user's
// code page; the system's text comes in the user's language.
constexpr UINT kTextCodePage = 1250;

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

std::wstring Wide(const char* text) {
  const int size = MultiByteToWideChar(kTextCodePage, 0, text, -1, nullptr, 0);
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(kTextCodePage, 0, text, -1, wide.data(), size);
  wide.resize(wide.size() - 1);  // the terminator
  return wide;
}

// The system allocates the buffer, hence LocalFree. Without a text for the error the length is 0
// and the result empty.
std::wstring SystemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring result(text != nullptr ? text : L"", length);
  LocalFree(text);
  // System texts end in a line break, which would push the error number onto a line of its own.
  while (!result.empty() &&
         (result.back() == L'\r' || result.back() == L'\n' || result.back() == L' ')) {
    result.pop_back();
  }
  return result;
}

}  // namespace

std::wstring StartFailureMessage(const CreateFailure& failure) {
  std::wstring message = Wide(kHeading) + L" " + Wide(kStepTexts[size_t(failure.step)]);
  // A window that refuses its own creation leaves no error to tell.
  if (failure.error == 0) return message;
  const std::wstring system = SystemText(failure.error);
  message += L"\n\n";
  if (!system.empty()) message += system + L" ";
  message += L"(chyba " + std::to_wstring(failure.error) + L")";
  return message;
}

void ShowStartFailure(const CreateFailure& failure) {
  MessageBoxW(nullptr, StartFailureMessage(failure).c_str(), Wide(ui::kApplicationName).c_str(),
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
}
