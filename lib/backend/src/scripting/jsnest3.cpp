#include "jsnest3.hpp"

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsNest3)
