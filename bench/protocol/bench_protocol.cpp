// Packet framing throughput. Frame packets are written to and parsed from a
// QBuffer. A write and a parse must pass over every payload byte twice: into
// the stream, and out into the parsed packet's own bytes, which outlive the
// stream. The reference does exactly those two plain copies of the same
// frames in the same iterations, so that the ratio holds on a noisy machine;
// what the framing adds beyond them is the figure judged. One memcpy of the
// whole stream is printed beside. Small mouse packets are counted per second.

#include "FramePacket.h"
#include "MousePacket.h"
#include "huxBenchRatioReporter.h"

#include <QBuffer>
#include <QByteArray>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FramesPerStream = 8;
constexpr int MousePacketsPerBatch = 1000;
constexpr const char *RatioCounter = "ratio_to_two_copies";
constexpr const char *OneCopyCounter = "ratio_to_one_memcpy";

double secondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

FramePacket makeFrame(int payloadSize, unsigned int id)
{
    QByteArray data(payloadSize, Qt::Uninitialized);
    for (int i = 0; i < payloadSize; ++i)
        data[i] = char((i * 31 + int(id)) & 0xff);
    FramePacket frame;
    frame.setData(data);
    frame.setId(id);
    frame.setTimestamp(id);
    frame.setIsIntraCoded(id == 0);
    frame.setFrameSize(QSize(1920, 1080));
    frame.setWindowSize(QSize(1920, 1080));
    return frame;
}

// Writes the frames into wire (keeping its capacity), then parses them back.
// Returns the number of packets parsed.
int writeAndParse(const std::vector<FramePacket> &frames, QByteArray &wire)
{
    wire.resize(0);
    QBuffer buffer(&wire);
    buffer.open(QIODevice::WriteOnly);
    for (const FramePacket &frame : frames) {
        if (!frame.writePacket(&buffer, IPacket::UseNewestStreamVersion))
            return -1;
    }
    buffer.close();

    buffer.open(QIODevice::ReadOnly);
    int parsed = 0;
    while (IPacket *packet = IPacket::createPacket(&buffer, IPacket::UseNewestStreamVersion)) {
        benchmark::DoNotOptimize(static_cast<FramePacket *>(packet)->data().constData());
        delete packet;
        ++parsed;
    }
    return parsed;
}

void BM_FramePacketStream(benchmark::State &state)
{
    const int payloadSize = int(state.range(0));
    std::vector<FramePacket> frames;
    for (int i = 0; i < FramesPerStream; ++i)
        frames.push_back(makeFrame(payloadSize, unsigned(i)));

    QByteArray wire;
    wire.reserve(FramesPerStream * (payloadSize + 64));
    if (writeAndParse(frames, wire) != FramesPerStream) {
        state.SkipWithError("frame stream did not survive a write and parse");
        return;
    }
    // the reference copies exactly the bytes of the stream
    const QByteArray stream = wire;
    std::vector<char> copy(size_t(stream.size()));

    // the least a write and a parse can do: copy each frame's bytes into the
    // stream and out again into bytes of its own
    std::vector<char> plainWire(size_t(stream.size()));
    const auto copyInAndOut = [&frames, &plainWire] {
        std::size_t at = 0;
        for (const FramePacket &frame : frames) {
            std::memcpy(plainWire.data() + at, frame.data().constData(),
                        std::size_t(frame.data().size()));
            at += std::size_t(frame.data().size());
        }
        at = 0;
        for (const FramePacket &frame : frames) {
            QByteArray own(frame.data().size(), Qt::Uninitialized);
            std::memcpy(own.data(), plainWire.data() + at, std::size_t(own.size()));
            benchmark::DoNotOptimize(own.constData());
            at += std::size_t(own.size());
        }
    };

    double protocolSeconds = 0;
    double memcpySeconds = 0;
    double twoCopiesSeconds = 0;
    for (auto _ : state) {
        const auto twoCopiesStart = Clock::now();
        copyInAndOut();
        benchmark::ClobberMemory();
        const auto copyStart = Clock::now();
        std::memcpy(copy.data(), stream.constData(), size_t(stream.size()));
        benchmark::ClobberMemory();
        const auto protocolStart = Clock::now();
        benchmark::DoNotOptimize(writeAndParse(frames, wire));
        const auto protocolEnd = Clock::now();

        twoCopiesSeconds += secondsBetween(twoCopiesStart, copyStart);
        memcpySeconds += secondsBetween(copyStart, protocolStart);
        const double seconds = secondsBetween(protocolStart, protocolEnd);
        protocolSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters[RatioCounter] = protocolSeconds / twoCopiesSeconds;
    state.counters[OneCopyCounter] = protocolSeconds / memcpySeconds;
    state.counters["memcpy_bytes_per_second"] =
        benchmark::Counter(double(state.iterations()) * stream.size() / memcpySeconds);
}
BENCHMARK(BM_FramePacketStream)
    ->Arg(64 * 1024)
    ->Arg(1024 * 1024)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_MousePackets(benchmark::State &state)
{
    std::vector<MousePacket> packets;
    for (int i = 0; i < MousePacketsPerBatch; ++i)
        packets.emplace_back(QPointF(i % 1920, i % 1080), MousePacket::MouseMoveType);

    QByteArray wire;
    wire.reserve(MousePacketsPerBatch * 21);
    for (auto _ : state) {
        wire.resize(0);
        QBuffer buffer(&wire);
        buffer.open(QIODevice::WriteOnly);
        for (const MousePacket &packet : packets)
            packet.writePacket(&buffer, IPacket::UseNewestStreamVersion);
        buffer.close();
        buffer.open(QIODevice::ReadOnly);
        int parsed = 0;
        while (IPacket *packet = IPacket::createPacket(&buffer, IPacket::UseNewestStreamVersion)) {
            delete packet;
            ++parsed;
        }
        if (parsed != MousePacketsPerBatch) {
            state.SkipWithError("mouse packets did not survive a write and parse");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * MousePacketsPerBatch);
}
BENCHMARK(BM_MousePackets)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    huxBenchRatioReporter reporter(
        { RatioCounter, OneCopyCounter },
        [](const std::string &name, const std::vector<double> &ratios) {
            return huxBenchRatioReporter::line(
                       "%s: write + parse takes %.2fx the time of memcpy into the stream and "
                       "out again (goal: at most 1.5x)",
                       name.c_str(), ratios.at(0))
                + huxBenchRatioReporter::missedMark(ratios.at(0) <= 1.5)
                + huxBenchRatioReporter::line(" [%.2fx one memcpy of the whole stream]",
                                              ratios.at(1));
        });
    return reporter.run(argc, argv);
}
