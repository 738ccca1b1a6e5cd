// The 3D view as the receiver of a bulk-data load's progress and log texts: each call is sent on
// as the view's loading signal of the same name.
#pragma once

#include "fem/bdf_load_sink.h"

class zlGlWidget;

// The view's receiver, made on first use and deleted with the view; null without a view.
zlBdfLoadSink* zlViewLoadSink(zlGlWidget* view);
