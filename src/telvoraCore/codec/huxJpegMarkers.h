#pragma once

/*!
 * The JPEG markers that the band compression joins and the band decoding
 * looks for: each is MarkerStart followed by its code.
 */
namespace huxJpegMarkers {

constexpr unsigned char MarkerStart = 0xFF;
constexpr unsigned char StartOfImage = 0xD8;
constexpr unsigned char EndOfImage = 0xD9;
//! RST0 to RST7, taken in turn after each restart interval
constexpr unsigned char FirstRestart = 0xD0;
constexpr unsigned char LastRestart = 0xD7;
constexpr int RestartMarkers = LastRestart - FirstRestart + 1;
constexpr unsigned char BaselineFrame = 0xC0;
constexpr unsigned char ExtendedFrame = 0xC1;
constexpr unsigned char HuffmanTables = 0xC4;
constexpr unsigned char ArithmeticConditioning = 0xCC;
constexpr unsigned char StartOfScan = 0xDA;
constexpr unsigned char QuantisationTables = 0xDB;
constexpr unsigned char RestartInterval = 0xDD;
constexpr unsigned char FirstApplication = 0xE0;
constexpr unsigned char LastApplication = 0xEF;
constexpr unsigned char Comment = 0xFE;

} // namespace huxJpegMarkers
