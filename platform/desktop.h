#pragma once

#include "platform/alert.h"
#include "platform/controller.h"
#include "platform/pasteboard.h"
#include "platform/progress.h"
#include "platform/queues.h"
#include "platform/workspace.h"

namespace Platform {

// Everything the host and the desktop supply, handed to the extension as one bundle.
struct Desktop {
  Controller& controller;
  Workspace& workspace;
  Pasteboard& pasteboard;
  Alert& alert;
  MainQueue& main;
  BackgroundQueue& background;
  TaskRunner& tasks;
  Progress* progress = nullptr;  // only where someone watches long work, such as a terminal
};

}  // namespace Platform
