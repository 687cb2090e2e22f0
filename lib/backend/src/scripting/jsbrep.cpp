#include "jsbrep.hpp"

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsBrep)
