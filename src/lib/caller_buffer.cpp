#include "lib/caller_buffer.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "containers/byte_pool.h"

namespace sonitag::lib {

NapiResult<Bytes> buffer_copy_from_js(napi_env env, napi_value value) {
  // Only objects can be Buffers; other values are refused with the text callers have always seen.
  napi_valuetype type = napi_undefined;
  SONITAG_TRY(check(napi_typeof(env, value, &type), "Failed to create reference from Buffer"));
  if (type != napi_object && type != napi_function && type != napi_symbol) {
    return host_error(napi_invalid_arg, "Failed to create reference from Buffer");
  }
  void* data = nullptr;
  size_t length = 0;
  SONITAG_TRY(check(napi_get_buffer_info(env, value, &data, &length), "Failed to get Buffer pointer and length"));
  if (data == nullptr || length == 0) return Bytes{};
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  return Bytes(bytes, bytes + length);
}

namespace {

// What a Buffer over `held` keeps alive beyond its length, reported to the host while it lives.
template <class Held>
int64_t unseen(const Held& held) {
  if constexpr (std::is_same_v<Held, Bytes>) return static_cast<int64_t>(held.capacity() - held.size());
  else return static_cast<int64_t>(held.held_beyond());
}

void report(napi_env env, int64_t change) {
  if (change == 0) return;
  int64_t total = 0;
  napi_adjust_external_memory(env, change, &total);
}

// Frees the bytes of a collected Buffer: a vector, or a picture's share of its block, which goes
// back to the pool with the last share.
template <class Held>
void free_held(napi_env env, void*, void* hint) {
  auto* held = static_cast<Held*>(hint);
  report(env, -unseen(*held));
  delete held;
}

// A Buffer over bytes held on the heap until it is collected; a copy where the host forbids
// external buffers.
template <class Held>
NapiResult<napi_value> external_buffer(napi_env env, Held bytes) {
  napi_value result = nullptr;
  auto held = std::make_unique<Held>(std::move(bytes));
  const int64_t beyond = unseen(*held);
  void* data = const_cast<uint8_t*>(held->data());
  napi_status status = napi_create_external_buffer(env, held->size(), data, free_held<Held>, held.get(), &result);
  if (status == napi_ok) {
    held.release();  // the Buffer's finalizer frees it
    report(env, beyond);
    return result;
  }
  if (status == napi_no_external_buffers_allowed) {
    void* copy = nullptr;
    SONITAG_TRY(check(napi_create_buffer_copy(env, held->size(), held->data(), &copy, &result),
                      "Failed to create napi buffer"));
    return result;
  }
  // The host may already have run the finalizer on a failed creation; leaking the bytes here is
  // safer than freeing them twice.
  held.release();
  return host_error(status, "Failed to create napi buffer");
}

}  // namespace

NapiResult<napi_value> buffer_to_js(napi_env env, Bytes bytes) {
  if (bytes.empty()) {
    napi_value result = nullptr;
    void* data = nullptr;
    SONITAG_TRY(check(napi_create_buffer(env, 0, &data, &result), "Failed to create napi buffer"));
    return result;
  }
  return external_buffer(env, std::move(bytes));
}

NapiResult<napi_value> picture_to_js(napi_env env, PictureBytes picture) {
  if (!picture.block() || picture.empty()) return buffer_to_js(env, std::move(picture).to_bytes());
  if (picture.holds_little_else()) return external_buffer(env, std::move(picture));
  // A small picture in a block that holds much else (PictureBytes::alone leaves those): copied
  // into a Buffer of the host's, which costs less than the finalizer of an external one.
  napi_value result = nullptr;
  void* copy = nullptr;
  SONITAG_TRY(check(napi_create_buffer_copy(env, picture.size(), picture.data(), &copy, &result),
                    "Failed to create napi buffer"));
  return result;
}

}  // namespace sonitag::lib
