#pragma once
// Everything a user of the module host includes.
#include "mh/interface.h"
#include "mh/value.h"
