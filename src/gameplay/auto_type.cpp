#include "gameplay/auto_type.h"

#include <algorithm>
#include <utility>

#include "platform/ui/text.h"

namespace pitlane {

namespace {

// Length of the UTF-8 sequence starting with `lead`; a stray byte counts as one character.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

void AutoType::typeText(Text& txt, std::string messg) {
  message = std::move(messg);
  txt.text.clear();
  start_routine(TypeText(Ref<Text>(txt), message));
}

Routine AutoType::TypeText(Ref<Text> txt, std::string text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t n = std::min(sequence_length(static_cast<unsigned char>(text[at])), text.size() - at);
    if (!txt) co_return;  // the label went away with its object
    txt->text.append(text, at, n);
    at += n;
    co_await next_frame();
    co_await wait_seconds(letterPause);
  }
}

}  // namespace pitlane
