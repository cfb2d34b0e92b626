// The parts of the module bound outside module.cpp.
#pragma once

#include <pybind11/pybind11.h>

#include "image.h"

namespace pyglarion {

// Registers Image on M with everything but the operations.
py::class_<TImage> BindImage(py::module_& M);

// The colour-space functions, on single colours and on arrays of them.
void BindColourSpaces(py::module_& M);

}  // namespace pyglarion
