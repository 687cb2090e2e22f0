#include "jscamlaser.hpp"

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsCamLaser)
