#pragma once
// The plug-in object's tests use the shared test host: it answers vendor and product
// strings and records every call.
#include "tests/support/TestHost.h"

namespace zartest {

using testsupport::HostCall;
using testsupport::TestHost;
using testsupport::host;
using testsupport::hostCallback;
using testsupport::resetHost;

}  // namespace zartest
