// Caller Buffers across the boundary: a Buffer argument is held as a view of the caller's bytes
// (a reference that keeps the object alive, its address and length), copied once the operation
// starts on a worker; result bytes go to JavaScript without a copy.
#pragma once

#include <node_api.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "containers/bytes.h"
#include "lib/call_error.h"
#include "lib/guarded_tsfn.h"

namespace sonitag::lib {

class BufferView {
 public:
  BufferView() = default;
  BufferView(BufferView&& other) noexcept;
  BufferView& operator=(BufferView&& other) noexcept;
  BufferView(const BufferView&) = delete;
  BufferView& operator=(const BufferView&) = delete;
  // Gives the view up where it is, on whatever thread.
  ~BufferView();

  // On the JavaScript thread: a reference of count 1 to `value`, and the address and length of
  // its bytes; nothing is copied.
  static NapiResult<BufferView> from_js(napi_env env, napi_value value);

  // On a worker thread, when the operation starts: a private copy of the bytes, after which the
  // view is released. Throws InternalFault when the caller's environment is already gone or the
  // reference cannot be handed back.
  Bytes take_copy();

 private:
  // Deletes the reference on the JavaScript thread (failures are thrown into the environment),
  // or sends it to the environment's custom GC channel from any other thread. False when that
  // send is refused for a reason other than the environment closing.
  bool release();

  napi_env env_ = nullptr;
  napi_ref reference_ = nullptr;
  const uint8_t* data_ = nullptr;
  size_t length_ = 0;
  std::shared_ptr<GuardedTsfn> custom_gc_;
};

// Owned bytes as a new Buffer: external memory freed when the Buffer is collected, a copy where
// the host forbids external buffers, a plain empty Buffer for no bytes.
NapiResult<napi_value> buffer_to_js(napi_env env, Bytes bytes);

}  // namespace sonitag::lib
