#pragma once
// Every header of the framework.

#include <owl/applicat.h>
#include <owl/color.h>
#include <owl/dc.h>
#include <owl/defs.h>
#include <owl/eventhan.h>
#include <owl/except.h>
#include <owl/framewin.h>
#include <owl/gdiobjec.h>
#include <owl/geometry.h>
#include <owl/module.h>
#include <owl/window.h>
#include <owl/windowev.h>
