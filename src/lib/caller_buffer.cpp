#include "lib/caller_buffer.h"

#include <memory>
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

void free_owned_bytes(napi_env, void*, void* hint) { delete static_cast<Bytes*>(hint); }

// The share of a collected cover Buffer goes back, and with the last share its block, for the
// next read.
void give_back_share(napi_env, void*, void* hint) { BlockRef::adopt(hint); }

}  // namespace

NapiResult<napi_value> buffer_to_js(napi_env env, Bytes bytes) {
  napi_value result = nullptr;
  if (bytes.empty()) {
    void* data = nullptr;
    SONITAG_TRY(check(napi_create_buffer(env, 0, &data, &result), "Failed to create napi buffer"));
    return result;
  }
  auto owned = std::make_unique<Bytes>(std::move(bytes));
  napi_status status =
      napi_create_external_buffer(env, owned->size(), owned->data(), free_owned_bytes, owned.get(), &result);
  if (status == napi_ok) {
    owned.release();  // the Buffer's finalizer frees it
    return result;
  }
  if (status == napi_no_external_buffers_allowed) {
    void* data = nullptr;
    SONITAG_TRY(check(napi_create_buffer_copy(env, owned->size(), owned->data(), &data, &result),
                      "Failed to create napi buffer"));
    return result;
  }
  // The host may already have run the finalizer on a failed creation; leaking the bytes here is
  // safer than freeing them twice.
  owned.release();
  return host_error(status, "Failed to create napi buffer");
}

NapiResult<napi_value> picture_to_js(napi_env env, PictureBytes picture) {
  if (!picture.block() || picture.empty()) return buffer_to_js(env, std::move(picture).to_bytes());
  ByteView bytes = picture.view();
  void* share = BlockRef(picture.block()).release();
  napi_value result = nullptr;
  napi_status status = napi_create_external_buffer(env, bytes.size(), const_cast<uint8_t*>(bytes.data()),
                                                   give_back_share, share, &result);
  if (status == napi_ok) return result;
  if (status == napi_no_external_buffers_allowed) {
    BlockRef::adopt(share);
    void* data = nullptr;
    SONITAG_TRY(check(napi_create_buffer_copy(env, bytes.size(), bytes.data(), &data, &result),
                      "Failed to create napi buffer"));
    return result;
  }
  // As for owned bytes: the host may have run the finalizer already; the share is left.
  return host_error(status, "Failed to create napi buffer");
}

}  // namespace sonitag::lib
