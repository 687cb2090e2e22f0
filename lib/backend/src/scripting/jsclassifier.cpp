#include "jsclassifier.hpp"

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsClassifier)
