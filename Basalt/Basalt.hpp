// The library class with its shared instance and globals, start-up, the value
// constructors, logging, alerts and queue helpers.
#pragma once

#include "Basalt/Basalt/Alerts.hpp"
#include "Basalt/Basalt/Constructors.hpp"
#include "Basalt/Basalt/DontWarnAgainAlerts.hpp"
#include "Basalt/Basalt/InputAlerts.hpp"
#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Basalt/Log.hpp"
#include "Basalt/Basalt/PredicateConstructor.hpp"
#include "Basalt/Basalt/Queues.hpp"
