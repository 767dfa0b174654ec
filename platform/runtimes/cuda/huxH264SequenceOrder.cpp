#include "huxH264SequenceOrder.h"

#include <algorithm>
#include <iterator>

namespace {

// NAL unit types
constexpr int firstSlice = 1;
constexpr int lastSlice = 5;
constexpr int sequenceParameterSet = 7;
// pic_order_cnt_type 2: the picture order follows frame_num
constexpr unsigned int orderFollowsFrameNumbers = 2;

// Reads the bits of a NAL unit's payload, taking out the emulation
// prevention bytes (the 03 of 00 00 03). Reading past the end fails.
class rbspReader
{
public:
    rbspReader(const unsigned char *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    { }

    bool failed() const { return m_failed; }

    unsigned int bit()
    {
        if (m_bitsLeft == 0 && !loadByte())
            return 0;
        --m_bitsLeft;
        return (m_byte >> m_bitsLeft) & 1u;
    }

    unsigned int bits(int count)
    {
        unsigned int value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | bit();
        return value;
    }

    // ue(v): Exp-Golomb coded, at most 32 bits of value
    unsigned int unsignedGolomb()
    {
        int leadingZeros = 0;
        while (!m_failed && bit() == 0) {
            if (++leadingZeros > 31) {
                m_failed = true;
                return 0;
            }
        }
        return (1u << leadingZeros) - 1 + bits(leadingZeros);
    }

    // se(v)
    int signedGolomb()
    {
        const unsigned int code = unsignedGolomb();
        const int magnitude = int((code + 1) / 2);
        return code % 2 ? magnitude : -magnitude;
    }

private:
    bool loadByte()
    {
        if (m_position < m_size && m_zeros >= 2 && m_data[m_position] == 3) {
            ++m_position; // emulation prevention
            m_zeros = 0;
        }
        if (m_position >= m_size) {
            m_failed = true;
            return false;
        }
        m_byte = m_data[m_position++];
        m_zeros = m_byte == 0 ? m_zeros + 1 : 0;
        m_bitsLeft = 8;
        return true;
    }

    const unsigned char *m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    int m_zeros = 0;
    unsigned int m_byte = 0;
    int m_bitsLeft = 0;
    bool m_failed = false;
};

// the profiles whose sequence parameter sets carry the chroma format and bit depths
bool hasChromaFormat(unsigned int profile)
{
    constexpr unsigned int profiles[] = { 100, 110, 122, 244, 44,  83, 86,
                                          118, 128, 138, 139, 134, 135 };
    return std::find(std::begin(profiles), std::end(profiles), profile) != std::end(profiles);
}

void skipScalingList(rbspReader &reader, int size)
{
    int lastScale = 8;
    int nextScale = 8;
    for (int j = 0; j < size && !reader.failed(); ++j) {
        if (nextScale != 0)
            nextScale = (lastScale + reader.signedGolomb() + 256) % 256;
        lastScale = nextScale == 0 ? lastScale : nextScale;
    }
}

// The NAL unit's payload after its one-byte header, up to pic_order_cnt_type.
bool followsDecodingOrder(const unsigned char *payload, std::size_t size)
{
    rbspReader reader(payload, size);
    const unsigned int profile = reader.bits(8);
    reader.bits(16); // constraint flags, level
    reader.unsignedGolomb(); // seq_parameter_set_id
    if (hasChromaFormat(profile)) {
        const unsigned int chromaFormat = reader.unsignedGolomb();
        if (chromaFormat == 3)
            reader.bit(); // separate_colour_plane_flag
        reader.unsignedGolomb(); // bit_depth_luma_minus8
        reader.unsignedGolomb(); // bit_depth_chroma_minus8
        reader.bit(); // qpprime_y_zero_transform_bypass_flag
        if (reader.bit()) { // seq_scaling_matrix_present_flag
            const int lists = chromaFormat == 3 ? 12 : 8;
            for (int i = 0; i < lists && !reader.failed(); ++i) {
                if (reader.bit())
                    skipScalingList(reader, i < 6 ? 16 : 64);
            }
        }
    }
    reader.unsignedGolomb(); // log2_max_frame_num_minus4
    const unsigned int orderType = reader.unsignedGolomb();
    return !reader.failed() && orderType == orderFollowsFrameNumbers;
}

} // namespace

namespace huxH264SequenceOrder {

Order ofAccessUnit(const unsigned char *accessUnit, std::size_t size)
{
    // NAL units start after 00 00 01 and end at the next start code
    const auto nextStart = [&](std::size_t from) {
        for (std::size_t i = from; i + 2 < size; ++i) {
            if (accessUnit[i] == 0 && accessUnit[i + 1] == 0 && accessUnit[i + 2] == 1)
                return i + 3;
        }
        return size;
    };
    Order order = NoSequenceHeader;
    for (std::size_t start = nextStart(0); start < size;) {
        const int type = accessUnit[start] & 0x1F;
        // parameter sets come before the first slice of an access unit
        if (type >= firstSlice && type <= lastSlice)
            break;
        const std::size_t next = nextStart(start);
        if (type == sequenceParameterSet) {
            // the payload may run into the next start code's zeros: they read as trailing bits
            const std::size_t end = next < size ? next - 3 : size;
            if (end <= start + 1 || !followsDecodingOrder(accessUnit + start + 1, end - start - 1))
                return MayReorder;
            order = DecodingOrder;
        }
        start = next;
    }
    return order;
}

} // namespace huxH264SequenceOrder
