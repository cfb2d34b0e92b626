// The Image methods made from the component's operation table, and the
// enumerations their arguments name (Direction, FlipMode, BlendOp).
#pragma once

#include <functional>

#include <pybind11/pybind11.h>

#include <glarion/glarion.h>
#include <glarion/operations.h>

namespace glarion_python {

// An operation bound to its arguments: runs on a control, given the bitmap
// of the second picture when it takes one (else null).
using TOperationCall = std::function<void(glarion::TGlarion& G, const platform::TBitmap* Other)>;

// Runs Call on Self's picture as every change of it runs (its checks, its
// lock, without the GIL). Other is the second image, or None; when it is
// Self, Call gets a copy taken first. Op and Args are the operation and its
// arguments, for what the image carries beside the picture (an alpha plane
// that follows MapPlane or is dropped when Op resamples).
using TRunner = std::function<void(pybind11::handle Self, pybind11::handle Other, const glarion::TOperation& Op,
                                   const glarion::TArgValues& Args, const TOperationCall& Call)>;

// Adds one method to ImageClass per operation (each returns the image, so
// calls chain) and the enumerations to Module.
void RegisterOperations(pybind11::module_& Module, pybind11::object ImageClass, TRunner Run);

}  // namespace glarion_python
