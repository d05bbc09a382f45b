#pragma once

#include "platform/Forms.h"

// The window Main as the forms run time builds it: the form and every control in creation order.
FormLayout MainLayout();
