// Fuzz target of the key decoding: random input as wgetch hands it over, in
// the C or the C.UTF-8 locale (chosen by the first byte). Every byte ends up
// in exactly one decoded key or refusal once the escape delay has passed, so
// the decoder never holds input afterwards, never gives more keys than it
// took bytes (a report an escape begins gives none), and gives one key for
// every byte when there is neither an escape nor a multibyte code to join
// bytes together.
#include <fuzzer/FuzzedDataProvider.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_check.h"
#include "terminal/terminal_keys.h"

using hv::fuzz::check;

// Decodes one input and checks what came of it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool utf8 = input.ConsumeBool();
  std::setlocale(LC_CTYPE, utf8 ? "C.UTF-8" : "C");
  hv::KeyDecoder decoder;
  std::vector<hv::TerminalInput> keys;
  std::size_t fed = 0;
  bool joining = false;
  while (input.remaining_bytes() > 0) {
    const std::uint8_t byte = input.ConsumeIntegral<std::uint8_t>();
    joining = joining || byte == 0x1b || (utf8 && byte >= 0x80);
    decoder.feed(byte, keys);
    ++fed;
    // The escape delay passes now and then.
    if (input.remaining_bytes() > 0 && input.ConsumeIntegral<std::uint8_t>() < 16) decoder.expire(keys);
  }
  decoder.expire(keys);
  check(!decoder.pending());
  check(keys.size() <= fed);
  if (!joining) check(keys.size() == fed);
  return 0;
}
