// Caller Buffers across the boundary: a Buffer argument is copied on the JavaScript thread when
// the call is made, so that nothing done to the Buffer or its memory afterwards (written,
// detached, transferred, collected) reaches the operation; result bytes go to JavaScript without
// a copy.
#pragma once

#include <node_api.h>

#include "containers/byte_pool.h"
#include "containers/bytes.h"
#include "lib/call_error.h"

namespace sonitag::lib {

// The bytes of a Buffer (or of any view of an ArrayBuffer or SharedArrayBuffer), copied.
NapiResult<Bytes> buffer_copy_from_js(napi_env env, napi_value value);

// Owned bytes as a new Buffer: external memory freed when the Buffer is collected, a copy where
// the host forbids external buffers, a plain empty Buffer for no bytes.
NapiResult<napi_value> buffer_to_js(napi_env env, Bytes bytes);

// A picture as a new Buffer: a picture in a pooled block becomes a Buffer over its bytes there,
// which gives its share of the block back when collected.
NapiResult<napi_value> picture_to_js(napi_env env, PictureBytes picture);

}  // namespace sonitag::lib
