#include "huxJpegBandCompression.h"

#include <csetjmp>
#include <cstdio> // before jpeglib.h, which uses FILE

#include <jpeglib.h>

#include <jerror.h> // after jpeglib.h

namespace huxJpegBandCompression {

namespace {

// libjpeg ends a failed call through error_exit(), which must not return:
// it jumps back to the compression's start with the message kept.
struct jumpingErrorManager
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpBack(j_common_ptr info)
{
    auto *errors = reinterpret_cast<jumpingErrorManager *>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// a compression's warnings are of no use to the caller, and never go to stderr
void dropMessage(j_common_ptr) { }

// a destination of a fixed size: full is an error, since the size is the bound of the band's file
struct fixedDestination
{
    jpeg_destination_mgr manager;
    unsigned char *buffer;
    std::size_t capacity;
};

void startDestination(j_compress_ptr info)
{
    auto *destination = reinterpret_cast<fixedDestination *>(info->dest);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = destination->capacity;
}

boolean destinationFull(j_compress_ptr info)
{
    ERREXIT(info, JERR_BUFFER_SIZE);
    return FALSE;
}

void endDestination(j_compress_ptr) { }

J_COLOR_SPACE colourSpace(pixelOrder order)
{
    switch (order) {
    case pixelOrder::Rgb:
        return JCS_RGB;
    case pixelOrder::Bgr:
        return JCS_EXT_BGR;
    case pixelOrder::Rgbx:
        return JCS_EXT_RGBX;
    case pixelOrder::Bgrx:
        return JCS_EXT_BGRX;
    case pixelOrder::Xrgb:
        return JCS_EXT_XRGB;
    }
    return JCS_RGB;
}

int componentsOf(pixelOrder order)
{
    return order == pixelOrder::Rgb || order == pixelOrder::Bgr ? 3 : 4;
}

// What one compression needs, kept out of the frame that calls setjmp(), so
// that nothing the jump leaves behind is read after it.
struct compression
{
    jpeg_compress_struct info;
    jumpingErrorManager errors;
    fixedDestination destination;
};

// The compression's steps; any libjpeg failure jumps out of it.
void run(compression *state, const band &band)
{
    jpeg_compress_struct &info = state->info;
    info.dest = &state->destination.manager;
    info.image_width = JDIMENSION(band.width);
    info.image_height = JDIMENSION(band.height);
    info.in_color_space = colourSpace(band.order);
    info.input_components = componentsOf(band.order);
    jpeg_set_defaults(&info); // YCbCr, 4:2:0, standard Huffman tables, integer transform
    jpeg_set_quality(&info, band.quality, TRUE);
    info.restart_interval = band.restartInterval;
    if (!band.withTables) {
        info.write_JFIF_header = FALSE;
        jpeg_suppress_tables(&info, TRUE);
    }
    jpeg_start_compress(&info, band.withTables ? TRUE : FALSE);
    while (info.next_scanline < info.image_height) {
        // libjpeg does not write through the row pointers it is given
        auto rows = const_cast<JSAMPARRAY>(band.rows + info.next_scanline);
        jpeg_write_scanlines(&info, rows, info.image_height - info.next_scanline);
    }
    jpeg_finish_compress(&info);
}

bool compressOrJumpBack(compression *state, const band &band)
{
    if (setjmp(state->errors.jump))
        return false;
    jpeg_create_compress(&state->info);
    run(state, band);
    return true;
}

} // namespace

std::size_t bufferBound(int width, int height)
{
    const auto padded = [](int length) {
        return std::size_t((length + McuSize - 1) / McuSize * McuSize);
    };
    // TurboJPEG's tjBufSize() for 4:2:0: three bytes a pixel and the headers
    return padded(width) * padded(height) * 3 + 2048;
}

std::size_t compress(const band &band, unsigned char *buffer, std::size_t capacity,
                     std::string *error)
{
    compression state;
    state.info.err = jpeg_std_error(&state.errors.manager);
    state.errors.manager.error_exit = jumpBack;
    state.errors.manager.output_message = dropMessage;
    state.errors.message[0] = '\0';
    state.destination.manager.init_destination = startDestination;
    state.destination.manager.empty_output_buffer = destinationFull;
    state.destination.manager.term_destination = endDestination;
    state.destination.manager.next_output_byte = buffer;
    state.destination.manager.free_in_buffer = capacity;
    state.destination.buffer = buffer;
    state.destination.capacity = capacity;

    const bool done = compressOrJumpBack(&state, band);
    jpeg_destroy_compress(&state.info);
    if (!done) {
        *error = state.errors.message;
        return 0;
    }
    return capacity - state.destination.manager.free_in_buffer;
}

} // namespace huxJpegBandCompression
