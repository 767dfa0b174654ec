#pragma once

#include <cstddef>

// What the sequence parameter sets of an H.264 access unit say about the
// order of its pictures.
namespace huxH264SequenceOrder {

enum Order {
    //! The access unit holds no sequence parameter set.
    NoSequenceHeader,
    //! A sequence whose output order is its decoding order: its picture
    //! order counts follow the frame numbers (pic_order_cnt_type 2), so no
    //! picture is ever held back for a later one.
    DecodingOrder,
    //! A sequence that may reorder its pictures, or one that cannot be read.
    MayReorder,
};

/*!
 * Looks at every sequence parameter set (NAL unit type 7) of an Annex B
 * access unit: DecodingOrder only when each of them is read whole up to its
 * pic_order_cnt_type and that type is 2.
 */
Order ofAccessUnit(const unsigned char *accessUnit, std::size_t size);

} // namespace huxH264SequenceOrder
