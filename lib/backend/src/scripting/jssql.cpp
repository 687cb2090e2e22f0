#include "jssql.hpp"

#include <wobjectimpl.h>

W_OBJECT_IMPL(zorv::backend::JsSql)
