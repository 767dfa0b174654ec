#pragma once

#include "huxBenchRatioReporter.h"

//! The summary line of the H.264 encode benchmark (BM_H264Encode), with its goals.
huxBenchRatioReporter::Summary h264EncodeSummary();
