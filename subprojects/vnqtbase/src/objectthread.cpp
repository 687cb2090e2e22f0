#include "vnqtbase/objectthread.hpp"
