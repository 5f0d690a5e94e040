#include "lib/caller_buffer.h"

#include <memory>
#include <utility>

#include "containers/byte_pool.h"
#include "lib/custom_gc.h"
#include "lib/internal_fault.h"

namespace sonitag::lib {

BufferView::BufferView(BufferView&& other) noexcept
    : env_(std::exchange(other.env_, nullptr)),
      reference_(std::exchange(other.reference_, nullptr)),
      data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      custom_gc_(std::move(other.custom_gc_)) {}

BufferView& BufferView::operator=(BufferView&& other) noexcept {
  if (this != &other) {
    release();
    env_ = std::exchange(other.env_, nullptr);
    reference_ = std::exchange(other.reference_, nullptr);
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
    custom_gc_ = std::move(other.custom_gc_);
  }
  return *this;
}

BufferView::~BufferView() { release(); }

NapiResult<BufferView> BufferView::from_js(napi_env env, napi_value value) {
  BufferView view;
  SONITAG_TRY(check(napi_create_reference(env, value, 1, &view.reference_), "Failed to create reference from Buffer"));
  view.env_ = env;
  view.custom_gc_ = current_custom_gc();
  void* data = nullptr;
  size_t length = 0;
  // A failure here deletes the reference again, through the view's destructor.
  SONITAG_TRY(check(napi_get_buffer_info(env, value, &data, &length), "Failed to get Buffer pointer and length"));
  if (data != nullptr && length != 0) {
    view.data_ = static_cast<const uint8_t*>(data);
    view.length_ = length;
  }
  return view;
}

Bytes BufferView::take_copy() {
  Bytes copy;
  // The bytes belong to the caller's environment, which a worker thread may see torn down at any
  // moment: they are read only while it is known to be alive.
  bool alive = custom_gc_ != nullptr && custom_gc_->while_open([&] { copy.assign(data_, data_ + length_); });
  if (!alive) throw InternalFault("The environment of the Buffer is gone");
  if (!release()) throw InternalFault("Failed to release Buffer reference");
  return copy;
}

bool BufferView::release() {
  napi_ref reference = std::exchange(reference_, nullptr);
  std::shared_ptr<GuardedTsfn> custom_gc = std::move(custom_gc_);
  data_ = nullptr;
  length_ = 0;
  if (reference == nullptr) return true;
  if (custom_gc != nullptr && custom_gc->closed()) return true;  // the environment is gone
  if (on_js_thread()) {
    delete_buffer_reference(env_, reference, "Failed to unref Buffer reference in drop",
                            "Failed to delete Buffer reference in drop");
    return true;
  }
  if (custom_gc == nullptr) return false;
  napi_status status = custom_gc->send(reference);
  return status == napi_ok || status == napi_closing;
}

namespace {

// The bytes of a collected Buffer go back to the pool, which hands them to the next cover read.
void free_owned_bytes(napi_env, void*, void* hint) {
  std::unique_ptr<Bytes> owned(static_cast<Bytes*>(hint));
  byte_pool::give_back(std::move(*owned));
}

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

}  // namespace sonitag::lib
