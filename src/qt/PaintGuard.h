// A paint must not end the application. Under memory pressure an allocation
// inside a paint fails with std::bad_alloc, and an exception that leaves a
// paintEvent unwinds through Qt's event dispatch, which cannot take one. So
// every paintEvent of the kit and its windows is a function-try-block that
// ends in LUMRA_LOG_FAILED_PAINT():
//     void Dot::paintEvent(QPaintEvent*) try {
//         ...
//     } catch (...) {
//         LUMRA_LOG_FAILED_PAINT();
//     }
// The frame keeps what was painted before the failure, the diagnostic log
// names the paintEvent and the error (allocating nothing), and the next
// paint tries again.
#pragma once

#include "base/DiagnosticLog.h"

#define LUMRA_LOG_FAILED_PAINT() LUMRA_LOG_CAUGHT("paint", __PRETTY_FUNCTION__)
