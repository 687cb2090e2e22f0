#include "objectthread.hpp"
