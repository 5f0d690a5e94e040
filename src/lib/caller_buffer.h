// Caller Buffers across the boundary: a Buffer argument is copied on the JavaScript thread when
// the call is made, so that nothing done to the Buffer or its memory afterwards (written,
// detached, transferred, collected) reaches the operation; result bytes go to JavaScript without
// a copy.
#pragma once

#include <node_api.h>

#include <optional>
#include <type_traits>
#include <utility>

#include "containers/byte_pool.h"
#include "containers/bytes.h"
#include "lib/call_error.h"
#include "util/field_table.h"

namespace sonitag::lib {

// The bytes of a Buffer (or of any view of an ArrayBuffer or SharedArrayBuffer), copied.
NapiResult<Bytes> buffer_copy_from_js(napi_env env, napi_value value);

// Owned bytes as a new Buffer: external memory freed when the Buffer is collected, a copy where
// the host forbids external buffers, a plain empty Buffer for no bytes.
NapiResult<napi_value> buffer_to_js(napi_env env, Bytes bytes);

// A picture as a new Buffer: a picture in a pooled block becomes a Buffer over its bytes there,
// which gives its share of the block back when collected.
//
// The host counts a Buffer's length as memory the collector should know of; what the Buffer
// keeps alive beyond its length (the rest of a block, a vector's reserve) is reported to it when
// the Buffer is made and taken back when it is finalized, so that the collector sees all of it.
NapiResult<napi_value> picture_to_js(napi_env env, PictureBytes picture);

// On the worker, before an outcome goes to the JavaScript thread: every picture in it holds
// little memory beyond its own bytes (PictureBytes::alone), so that a cover a caller keeps keeps
// no more than the cover alive.
template <class T>
void hold_pictures_alone(T& value) {
  if constexpr (std::is_same_v<T, std::optional<PictureBytes>>) {
    if (value) *value = std::move(*value).alone();
  } else if constexpr (DescribedRecord<T>) {
    for_each_picture(value, [](PictureBytes& picture) { picture = std::move(picture).alone(); });
  }
}

}  // namespace sonitag::lib
