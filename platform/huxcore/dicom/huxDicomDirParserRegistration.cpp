// Makes the DICOMDIR parser known to the process factory as
// "huxProcessDicomDirParser" when the library loads. A source of its own, so
// that programs compiling the parser's sources themselves (the fuzzer) do not
// register it twice.

#include "huxProcessDicomDirParser.h"
#include "huxProcessRegistration_p.h"

namespace {
const huxProcessRegistration registration(huxProcessDicomDirParser::processIdentifier(),
                                          [] { return new huxProcessDicomDirParser; });
} // namespace
