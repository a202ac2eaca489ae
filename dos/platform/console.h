// The service programs' console output: code page 866 text written to the standard output in
// the terminal's encoding (UTF-8 when the locale says so). Tests capture it instead; key script
// waits also look at what was written last.
#pragma once

#include <string>
#include <string_view>

namespace vrk::dos {

class Console {
 public:
  static Console& Get();

  // Code page 866 bytes.
  void Write(std::string_view cp866);
  // printf into code page 866 text (the format's own bytes are code page 866 too).
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // While capturing, nothing reaches the standard output; Captured() holds the bytes.
  void StartCapture();
  void StopCapture();
  const std::string& Captured() const { return captured_; }

  // True when the last written text (about 8 KB) holds the UTF-8 needle.
  bool Shows(const std::string& utf8) const;
  // Whether the output is converted to UTF-8.
  bool Utf8Output() const { return utf8_; }

 private:
  Console();
  bool capturing_ = false;
  bool utf8_ = false;
  std::string captured_;
  std::string recent_;  // code page 866
};

}  // namespace vrk::dos
