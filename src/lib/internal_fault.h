// A violated assumption inside an operation task. The task runner turns it into a rejection that
// carries this fixed text; any other exception rejects with "Panic in async function".
#pragma once

#include <exception>

namespace sonitag::lib {

// The rejection text of a call whose operation stopped by any exception other than an
// InternalFault.
inline constexpr const char* kPanicText = "Panic in async function";

class InternalFault : public std::exception {
 public:
  // `text` must live for the whole process (a string literal).
  explicit InternalFault(const char* text) : text_(text) {}
  const char* what() const noexcept override { return text_; }

 private:
  const char* text_;
};

}  // namespace sonitag::lib
